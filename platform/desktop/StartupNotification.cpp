// Qt backend: the freedesktop start-up notification "remove" message and an activation request
// stamped with the launch's time, sent through the X connection that Qt's X11 plugin opened (Qt
// 6.4 offers neither for a start-up id that arrives after launch). Leaves Wayland to Qt, which
// takes the activation token from the environment.

#include "platform/desktop/StartupNotification.h"

#include "platform/desktop/X11.h"

#include <QString>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace platform::desktop {

namespace {

// Ids are short ASCII text; anything else did not come from a launcher.
constexpr qsizetype longestStartupId = 1024;

bool isPlausibleStartupId(const QString& id) {
    return !id.isEmpty() && id.size() <= longestStartupId &&
           std::all_of(
               id.begin(), id.end(), [](QChar c) { return c >= u' ' && c <= u'~'; });
}

// Launchers end the id with "_TIME" and the X server time of the user's click or key.
std::optional<std::uint32_t> launchTime(const QString& id) {
    const qsizetype at = id.lastIndexOf(QStringLiteral("_TIME"));
    if (at < 0)
        return std::nullopt;
    bool ok = false;
    const std::uint32_t time = id.sliced(at + 5).toUInt(&ok);
    return ok && time != 0 ? std::optional(time) : std::nullopt;
}

xcb_client_message_event_t clientMessage(xcb_window_t window, xcb_atom_t type,
                                         std::uint8_t format) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = format;
    event.window = window;
    event.type = type;
    return event;
}

void sendToRoot(xcb_connection_t* connection, xcb_window_t root,
                const xcb_client_message_event_t& event, std::uint32_t mask) {
    xcb_send_event(connection, 0, root, mask, reinterpret_cast<const char*>(&event));
}

void requestActivation(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                       std::uint32_t time) {
    xcb_client_message_event_t event =
        clientMessage(window, internAtom(connection, "_NET_ACTIVE_WINDOW"), 32);
    event.data.data32[0] = 1; // from an application
    event.data.data32[1] = time;
    sendToRoot(connection, root, event,
               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
}

// The message goes in pieces of 20 bytes, its terminating zero included; the id is quoted, with
// backslashes before quotes and backslashes, as the protocol reads values.
void sendRemove(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                const QString& id) {
    std::string message = "remove: ID=\"";
    for (const char c : id.toStdString()) {
        if (c == '"' || c == '\\')
            message += '\\';
        message += c;
    }
    message += '"';
    const std::size_t length = message.size() + 1;
    const xcb_atom_t begin = internAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = internAtom(connection, "_NET_STARTUP_INFO");
    for (std::size_t offset = 0; offset < length; offset += 20) {
        xcb_client_message_event_t event = clientMessage(window, offset == 0 ? begin : more, 8);
        std::memcpy(event.data.data8, message.c_str() + offset,
                    std::min<std::size_t>(20, length - offset));
        sendToRoot(connection, root, event, XCB_EVENT_MASK_PROPERTY_CHANGE);
    }
}

} // namespace

void finishStartup(QWidget& window, const QString& startupId) {
    xcb_connection_t* connection = qtX11Connection();
    if (!connection || !isPlausibleStartupId(startupId))
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (const std::optional<std::uint32_t> time = launchTime(startupId))
        requestActivation(connection, screen->root, id, *time);
    sendRemove(connection, screen->root, id, startupId);
    xcb_flush(connection);
}

} // namespace platform::desktop
