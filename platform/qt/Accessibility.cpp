// Qt backend of the accessibility additions to platform::TextField and platform::Window: the
// names and summaries that AT-SPI screen readers read, set through QWidget's accessible name and
// description, whose setters send Qt's own change events; top-level widgets as frames, without
// the children marked as no accessibility element. Leaves announcing to the screen reader: the
// program announces nothing by itself.

#include "platform/qt/Accessibility.h"

#include "platform/qt/Backend.h"

#include <QAccessibleWidget>
#include <QList>
#include <QVariant>

namespace platform {

namespace {

bool isAccessibilityElement(const QAccessibleInterface& accessible) {
    const QObject* object = accessible.object();
    const QVariant flag = object ? object->property(qt::accessibilityElementProperty) : QVariant();
    return !flag.isValid() || flag.toBool();
}

// A top-level widget as a window: Qt reads a plain QWidget as a client area, which AT-SPI shows as
// a "filler" that screen readers do not present as a window. Its name stays the window's title.
//
// Captions under the digits ("days" under "009") are kept out of its children rather than related
// to their fields as labels: the field's own name already says "9 days", and Orca's flat review
// reads every label of the window, related or not, so a related caption would still be heard
// after it ("9 days days"). Out of the tree, the caption stays on screen and the unit is heard
// once.
class AccessibleWindow : public QAccessibleWidget {
public:
    explicit AccessibleWindow(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Window) {}

    int childCount() const override { return static_cast<int>(elements().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> children = elements();
        return index >= 0 && index < children.size() ? children.at(index) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const QList<QAccessibleInterface*> children = elements();
        for (qsizetype index = 0; index < children.size(); ++index)
            if (children.at(index) == child)
                return static_cast<int>(index);
        return -1;
    }

private:
    // Qt's children of the window, less those marked as no accessibility element.
    QList<QAccessibleInterface*> elements() const {
        QList<QAccessibleInterface*> children;
        for (int index = 0, count = QAccessibleWidget::childCount(); index < count; ++index) {
            QAccessibleInterface* child = QAccessibleWidget::child(index);
            if (child && isAccessibilityElement(*child))
                children.append(child);
        }
        return children;
    }
};

// Consulted by Qt for each class of an object, most derived first; "QWidget" is reached only by
// widgets that no class of their own describes (dialogs, menus and labels keep Qt's).
QAccessibleInterface* accessibleWindowFor(const QString& className, QObject* object) {
    if (className != QLatin1String("QWidget"))
        return nullptr;
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow() || widget->windowType() != Qt::Window)
        return nullptr;
    return new AccessibleWindow(widget);
}

} // namespace

namespace qt {

void installAccessibleWindows() {
    QAccessible::installFactory(&accessibleWindowFor);
}

} // namespace qt

void TextField::setAccessibilityLabel(std::string_view label) {
    QLabel* widget = impl_->label;
    if (!widget)
        return;
    const QString name = qt::fromUtf8(label);
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

std::string TextField::accessibilityLabel() const {
    const QLabel* widget = impl_->label;
    return widget ? widget->accessibleName().toStdString() : std::string();
}

void Window::setAccessibilityDescription(std::string_view description) {
    QWidget* widget = impl_->widget;
    if (!widget)
        return;
    const QString summary = qt::fromUtf8(description);
    if (widget->accessibleDescription() != summary)
        widget->setAccessibleDescription(summary);
}

std::string Window::accessibilityDescription() const {
    const QWidget* widget = impl_->widget;
    return widget ? widget->accessibleDescription().toStdString() : std::string();
}

} // namespace platform
