#pragma once

// Whether the session bus answers, checked before Qt connects to it: Qt's accessibility bridge, its
// platform theme and the program's own bus users wait for the bus's answer without a bound.

#include <chrono>
#include <string>

namespace platform::desktop {

// The address that libdbus connects the session bus at: DBUS_SESSION_BUS_ADDRESS, or else the
// per-user socket in XDG_RUNTIME_DIR; empty where there is neither.
std::string sessionBusAddress();

// True where a bus at `address` takes the connection but does not answer the first line of its
// handshake within `bound`. The addresses are tried as libdbus tries them, in turn up to the first
// that takes a connection. A bus that is not there counts as answering (libdbus gives up on it at
// once), and so do forms that cannot be tried here without waits of their own: TCP, a command to
// run, a bus launched on demand.
bool sessionBusSilent(const std::string& address, std::chrono::milliseconds bound);

// Makes libdbus, and so all of Qt, find no session bus, neither falling back to the per-user
// socket nor launching a bus.
void runWithoutSessionBus();

} // namespace platform::desktop
