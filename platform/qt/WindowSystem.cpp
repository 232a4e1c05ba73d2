// Qt backend: whether the running window system lets the program place and raise its windows.
// Leaves everything else about the window system to Qt's platform plugin.

#include "platform/qt/WindowSystem.h"

#include <QGuiApplication>

namespace platform::qt {

bool programPlacesWindows() {
    return !QGuiApplication::platformName().startsWith(u"wayland");
}

} // namespace platform::qt
