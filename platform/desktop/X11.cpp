// Qt backend: Qt's X connection and atom look-ups on it, through Qt's X11 native interface and
// libxcb. Leaves every other X request to Qt.

#include "platform/desktop/X11.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace platform::desktop {

xcb_connection_t* qtX11Connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

namespace {

xcb_atom_t lookUpAtom(xcb_connection_t* connection, std::string_view name, bool onlyIfExists) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(
        connection, onlyIfExists, static_cast<std::uint16_t>(name.size()), name.data());
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name) {
    return lookUpAtom(connection, name, false);
}

xcb_atom_t existingAtom(xcb_connection_t* connection, std::string_view name) {
    return lookUpAtom(connection, name, true);
}

} // namespace platform::desktop
