#pragma once

// What the window system lets a program do with its own top-level windows.

namespace platform::qt {

// False on Wayland, where the compositor alone decides where windows go and which one is in
// front; there the backend neither places nor raises windows, and Qt has nothing to warn about.
bool programPlacesWindows();

} // namespace platform::qt
