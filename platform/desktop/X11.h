#pragma once

// The X connection that Qt's X11 plugin opened, for the few requests Qt makes no call for.

#include <string_view>

#include <xcb/xproto.h>

namespace platform::desktop {

// Qt's X connection; none where the program does not run on X11.
xcb_connection_t* qtX11Connection();

// The atom of `name`, made if the server has none yet; XCB_ATOM_NONE where the server fails.
xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name);

// The atom of `name` if some client has made it; XCB_ATOM_NONE otherwise.
xcb_atom_t existingAtom(xcb_connection_t* connection, std::string_view name);

} // namespace platform::desktop
