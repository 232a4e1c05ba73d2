#pragma once

// Qt side of finding the platform::Window of a widget: the interface loader attaches each Window
// to its top-level widget, views ask for the Window of their top level. Holds no ownership of the
// Window and keeps no global table.

#include <memory>

class QWidget;

namespace platform {
class Window;
}

namespace platform::qt {

// Makes `window` the Window of `topLevel` for as long as the widget lives (replacing any earlier
// one). The link holds the Window weakly: the interface keeps ownership.
void attachWindow(QWidget& topLevel, const std::weak_ptr<Window>& window);

// The Window attached to the top level of `widget`, or none.
std::shared_ptr<Window> windowForWidget(const QWidget* widget);

} // namespace platform::qt
