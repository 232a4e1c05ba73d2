// Qt backend: Shift+F10 opens a window's context menu, as the Menu key does. Leaves the menu, its
// keyboard navigation and the Menu key itself to Qt.

#include "platform/desktop/KeyboardMenu.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace platform::desktop {

void addContextMenuShortcut(QWidget& window) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), &window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &window, [&window] {
        // Sent where the Menu key's would go; widgets without a menu pass it on to their parents.
        QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
        const QPoint centre = target->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, centre, target->mapToGlobal(centre));
        QCoreApplication::sendEvent(target, &event);
    });
}

} // namespace platform::desktop
