#pragma once

#include "platform/Event.h"
#include "platform/Geometry.h"
#include "platform/Object.h"

#include <memory>

namespace platform {

class Window;

// Base of the views that an interface file places in a window. The backend hosts each view in
// the toolkit's widget tree and delivers drawing and primary-button drags to it.
class View : public Object {
public:
    explicit View(Rect frame);
    ~View() override;

    virtual void drawRect(Rect dirtyRect);
    virtual void mouseDragged(const Event& event);

    // The window that holds the view, or none.
    std::shared_ptr<Window> window() const;
    Rect frame() const { return frame_; }

    struct Host;
    void setHost(Host* host) { host_ = host; }

private:
    Rect frame_;
    Host* host_ = nullptr;
};

} // namespace platform
