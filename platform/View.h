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

    // The area to redraw, in the view's own coordinates (origin at its lower-left corner, y up).
    // The base paints nothing: a view is transparent unless it draws.
    virtual void drawRect(Rect dirtyRect);
    // One primary-button drag step; the base does nothing with it.
    virtual void mouseDragged(const Event& event);

    // The window that holds the view, or none.
    std::shared_ptr<Window> window() const;
    // In the coordinates of the view that contains it: origin at its lower-left corner, y up.
    // While the backend hosts the view this is the host's current place; before, the frame the
    // view was made with.
    Rect frame() const;

    // The backend's side of a hosted view; the host sets itself and clears itself when it goes.
    struct Host;
    void setHost(Host* host) { host_ = host; }

private:
    Rect frame_;
    Host* host_ = nullptr;
};

} // namespace platform
