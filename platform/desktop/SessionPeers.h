#pragma once

// The peers of the desktop session that Qt connects to while it starts, checked before it does:
// the session bus, the accessibility bus and the session manager. Qt's accessibility bridge, its
// platform theme, its session management and the program's own bus users wait for their answers
// without a bound. Also keeps the program running when the session manager goes.

#include <chrono>
#include <string>

#include "platform/desktop/PeerCheck.h"

struct xcb_connection_t;

namespace platform::desktop {

// The address that libdbus connects the session bus at: DBUS_SESSION_BUS_ADDRESS, or else the
// per-user socket in XDG_RUNTIME_DIR; empty where there is neither.
std::string sessionBusAddress();

// The address that Qt connects the accessibility bus at without asking the session bus:
// AT_SPI_BUS_ADDRESS, or else the AT_SPI_BUS property of the X root window on `x11` (null where
// Qt will not use X); empty where there is neither.
std::string accessibilityBusAddress(xcb_connection_t* x11);

// Connects to the bus at `address` and says Hello, through libdbus as Qt does. Addresses that name
// a program to run or a bus to launch on demand are not asked: the question would start them.
PeerQuestion busQuestion(const std::string& address);

// Opens an ICE connection to the session manager at `networkIds` (SESSION_MANAGER's form) and
// closes it, through libICE as Qt does.
PeerQuestion sessionManagerQuestion(const std::string& networkIds);

// Asks the session bus, the accessibility bus and the session manager at once; for each that does
// not answer within `bound`, says so in one line on standard error, starting with `program`, and
// makes Qt run without it.
void leaveOutSilentPeers(const std::string& program, xcb_connection_t* x11,
                         std::chrono::milliseconds bound);

// Keeps the program running when its session manager's connection breaks: libICE's default ends
// the program.
void surviveSessionManagerLoss();

} // namespace platform::desktop
