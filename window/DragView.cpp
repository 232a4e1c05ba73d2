#include "window/DragView.h"

#include "platform/Window.h"

namespace orvanta {

DragView::DragView(platform::Rect frame) : platform::View(frame) {}

// Transparent on purpose: whatever lies behind the view stays visible.
void DragView::drawRect(platform::Rect /*dirtyRect*/) {}

void DragView::mouseDragged(const platform::Event& event) {
    const double dx = event.deltaX();
    const double dy = event.deltaY();
    const std::shared_ptr<platform::Window> window = this->window();
    if (!window)
        return;
    const platform::Rect frame = window->frame();
    // Frames grow upward while the deltas grow downward, hence the minus on y.
    window->setFrameOrigin(platform::Point{dx + frame.origin.x, frame.origin.y - dy});
}

platform::ClassDescription DragView::describe() {
    return platform::ClassBuilder<DragView>().viewCreator().build();
}

} // namespace orvanta
