#pragma once

// Whether the desktop portal answers, asked before Qt loads its desktop-portal platform theme:
// that theme reads the portal's settings while Qt starts, waiting up to D-Bus's 25 s for them.

#include <chrono>

namespace platform::desktop {

// True where Qt would load its desktop-portal theme: QT_QPA_PLATFORMTHEME names it, or none is
// named and the program runs in a Flatpak sandbox, where Qt picks that theme itself.
bool portalThemeWanted();

// True where the portal's name on the session bus has an owner that does not answer within
// `bound` (a stopped or hung xdg-desktop-portal). A portal not running yet counts as answering:
// the bus starts it when asked.
bool portalSilent(std::chrono::milliseconds bound);

// Has Qt load its plain theme in place of the desktop-portal one.
void runWithoutPortalTheme();

} // namespace platform::desktop
