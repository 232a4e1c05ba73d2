#pragma once

// Qt side of platform::View: hosts a view in the widget tree, forwards painting and primary-button
// drags to it. Leaves hit testing, cursors and other buttons to QWidget.

#include <memory>

class QWidget;

namespace platform {
class View;
}

namespace platform::qt {

// Makes the widget that hosts `view` inside `parent`; the widget owns the view.
QWidget* createViewHost(std::unique_ptr<View> view, QWidget* parent);

} // namespace platform::qt
