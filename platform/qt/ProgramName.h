#pragma once

// The program's name as its installed launcher shows it ("Orvanta 2016 Countdown Clock"), which
// the program's build embeds beside the launcher; notices and the tray name the program by it.

#include <QString>

namespace platform::qt {

// Empty for programs built without a launcher.
QString launcherName();

// The launcher's name, else the application's display name.
QString programName();

} // namespace platform::qt
