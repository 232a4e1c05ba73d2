// Qt backend: platform::View's own members. The widget side (painting, mouse input, placement)
// is in ViewHost.cpp; this file adds no drawing and no input handling of its own.

#include "platform/View.h"

#include "platform/Window.h"
#include "platform/qt/ViewHost.h"

namespace platform {

View::View(Rect frame) : frame_(frame) {}

View::~View() = default;

void View::drawRect(Rect /*dirtyRect*/) {}

void View::mouseDragged(const Event& /*event*/) {}

std::shared_ptr<Window> View::window() const {
    return host_ != nullptr ? host_->viewWindow() : nullptr;
}

Rect View::frame() const {
    return host_ != nullptr ? host_->viewFrame() : frame_;
}

} // namespace platform
