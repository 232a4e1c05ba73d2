// Qt backend: the desktop-portal check made before the QApplication exists, over a short-lived
// libdbus connection of its own. Leaves the portal's other users (the Background request) to their
// own bounds.

#include "platform/desktop/PortalCheck.h"

#include "platform/xdg/BackgroundPortal.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace platform::desktop {

namespace {

constexpr const char* portalName = "org.freedesktop.portal.Desktop";

struct CloseConnection {
    void operator()(DBusConnection* connection) const {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};

struct UnrefMessage {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};

} // namespace

bool portalThemeWanted() {
    const char* theme = std::getenv("QT_QPA_PLATFORMTHEME");
    if (theme && *theme)
        return std::string_view(theme) == "xdgdesktopportal";
    return xdg::inFlatpakSandbox();
}

bool portalSilent(std::chrono::milliseconds bound) {
    DBusError error;
    dbus_error_init(&error);
    const std::unique_ptr<DBusConnection, CloseConnection> bus(
        dbus_bus_get_private(DBUS_BUS_SESSION, &error));
    dbus_error_free(&error);
    if (!bus)
        return false; // no bus, no portal to wait for
    dbus_connection_set_exit_on_disconnect(bus.get(), false);
    if (!dbus_bus_name_has_owner(bus.get(), portalName, nullptr))
        return false;
    const std::unique_ptr<DBusMessage, UnrefMessage> ping(dbus_message_new_method_call(
        portalName, "/org/freedesktop/portal/desktop", "org.freedesktop.DBus.Peer", "Ping"));
    if (!ping)
        return false;
    const std::unique_ptr<DBusMessage, UnrefMessage> reply(
        dbus_connection_send_with_reply_and_block(bus.get(), ping.get(),
                                                  static_cast<int>(bound.count()), &error));
    // An error reply answers too; only the wait's own end means silence.
    const bool silent = !reply && dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY);
    dbus_error_free(&error);
    return silent;
}

void runWithoutPortalTheme() {
    setenv("QT_QPA_PLATFORMTHEME", "generic", 1);
}

} // namespace platform::desktop
