// Qt backend: links top-level widgets to their platform::Window through a child QObject, so the
// link goes away with the widget. Does not create, own or track the life of the Window itself.

#include "platform/qt/WindowLookup.h"

#include <QObject>
#include <QWidget>

namespace platform::qt {

namespace {

class WindowLink : public QObject {
    Q_OBJECT
public:
    WindowLink(QWidget& topLevel, std::weak_ptr<Window> window)
        : QObject(&topLevel), window_(std::move(window)) {}
    std::shared_ptr<Window> window() const { return window_.lock(); }

private:
    std::weak_ptr<Window> window_;
};

WindowLink* findLink(const QWidget& topLevel) {
    return topLevel.findChild<WindowLink*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

void attachWindow(QWidget& topLevel, const std::weak_ptr<Window>& window) {
    delete findLink(topLevel);
    new WindowLink(topLevel, window); // owned by topLevel as its child
}

std::shared_ptr<Window> windowForWidget(const QWidget* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    const WindowLink* link = findLink(*widget->window());
    return link != nullptr ? link->window() : nullptr;
}

} // namespace platform::qt

#include "WindowLookup.moc"
