// Qt backend: whether the running window system lets the program place and raise its windows,
// and bringing a window, or the open notice in its place, to the front. Leaves everything else
// about the window system to Qt's platform plugin.

#include "platform/qt/WindowSystem.h"

#include <QApplication>
#include <QWidget>

namespace platform::qt {

bool isWaylandPlatform(QStringView platformName) {
    return platformName.startsWith(u"wayland");
}

bool onWayland() {
    return isWaylandPlatform(QGuiApplication::platformName());
}

bool programPlacesWindows() {
    return !onWayland();
}

// Where the window manager refuses to hand over the focus this only raises the window.
void showInFront(QWidget& window) {
    window.show();
    if (programPlacesWindows())
        window.raise();
    window.activateWindow();
}

QWidget& bringForward(QWidget& window) {
    QWidget* front = QApplication::activeModalWidget();
    if (!front) {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        front = &window;
    }
    showInFront(*front);
    return *front;
}

} // namespace platform::qt
