// XDG backend: finding the installed application launcher of a program, so that the autostart
// entry written for it shows the same name and icon as the application menu. Leaves out
// localized names and the menu's categories and layout.
#pragma once

#include "platform/xdg/DesktopEntry.h"

#include <optional>
#include <string>

namespace platform::xdg {

// The label of the launcher that starts the program at `canonicalProgram`: the first, in menu
// order ($XDG_DATA_HOME/applications, then each $XDG_DATA_DIRS/applications), shown
// Type=Application launcher whose TryExec, or else its Exec program, is that program. A launcher
// id that a more important directory also holds counts only there. None when no launcher fits.
std::optional<EntryLabel> findLauncherLabel(const std::string& canonicalProgram);

} // namespace platform::xdg
