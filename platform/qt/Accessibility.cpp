// Qt backend of the accessibility additions to platform::TextField and platform::Window: the
// names and summaries that AT-SPI screen readers read, set through QWidget's accessible name and
// description, whose setters send Qt's own change events. Leaves announcing to the screen reader:
// the program announces nothing by itself.

#include "platform/qt/Backend.h"

namespace platform {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

void TextField::setAccessibilityLabel(std::string_view label) {
    QLabel* widget = impl_->label;
    if (!widget) {
        return;
    }
    const QString name = fromUtf8(label);
    if (widget->accessibleName() != name) {
        widget->setAccessibleName(name);
    }
}

std::string TextField::accessibilityLabel() const {
    const QLabel* widget = impl_->label;
    return widget ? widget->accessibleName().toStdString() : std::string();
}

void Window::setAccessibilityDescription(std::string_view description) {
    QWidget* widget = impl_->widget;
    if (!widget) {
        return;
    }
    const QString summary = fromUtf8(description);
    if (widget->accessibleDescription() != summary) {
        widget->setAccessibleDescription(summary);
    }
}

std::string Window::accessibilityDescription() const {
    const QWidget* widget = impl_->widget;
    return widget ? widget->accessibleDescription().toStdString() : std::string();
}

} // namespace platform
