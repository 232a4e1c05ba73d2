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

// The check of the session bus, the accessibility bus and the session manager, all bounded by
// `bound` from its start. The session bus and the session manager are asked at once, so that the
// display check overlaps the wait for them; the accessibility bus, whose address may be on the X
// display, once that is open.
class SessionPeerCheck {
public:
    explicit SessionPeerCheck(std::chrono::milliseconds bound);

    // Asks the accessibility bus, found on `x11` (null where Qt will not use X), and waits for the
    // answers; for each peer that has not answered, says so in one line on standard error,
    // starting with `program`, and makes Qt run without it.
    void leaveOutSilent(const std::string& program, xcb_connection_t* x11);

private:
    std::chrono::steady_clock::time_point deadline_;
    PeerQuestions questions_;
};

// Keeps the program running when its session manager's connection breaks: libICE's default ends
// the program.
void surviveSessionManagerLoss();

} // namespace platform::desktop
