// Qt backend: whether the session bus is there, through QtDBus. Leaves starting a bus to the
// desktop session.

#include "platform/desktop/SessionBus.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QString>

namespace platform::desktop {

namespace {

bool sessionBusAnnounced() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

} // namespace

bool sessionBusConnected() {
    return sessionBusAnnounced() && QDBusConnection::sessionBus().isConnected();
}

} // namespace platform::desktop
