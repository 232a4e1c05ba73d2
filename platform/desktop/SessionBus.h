#pragma once

// Whether the desktop session has a D-Bus session bus, asked without waiting.

namespace platform::desktop {

// True when Qt's session-bus connection is up; tried only where libdbus would find a bus by
// itself (the address it was given, or the per-user socket), never through its X11 autolaunch,
// which would start a bus and make the program wait for it.
bool sessionBusConnected();

} // namespace platform::desktop
