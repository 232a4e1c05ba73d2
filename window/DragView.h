#pragma once

#include "platform/ClassRegistry.h"
#include "platform/Event.h"
#include "platform/Geometry.h"
#include "platform/View.h"

namespace orvanta {

// A view that paints nothing and moves its window by the distance of each primary-button drag,
// so the window follows the pointer. It keeps no state between events.
class DragView : public platform::View {
public:
    explicit DragView(platform::Rect frame);

    void drawRect(platform::Rect dirtyRect) override;
    void mouseDragged(const platform::Event& event) override;

    // For the class registry, so that an interface file can place a "DragView".
    static platform::ClassDescription describe();
};

} // namespace orvanta
