#pragma once

// What the window system lets a program do with its own top-level windows.

#include <QStringView>

class QWidget;

namespace platform::qt {

// Whether Qt's platform plugin of that name is one of its Wayland ones.
bool isWaylandPlatform(QStringView platformName);

// Whether the program runs on Wayland.
bool onWayland();

// False on Wayland, where the compositor alone decides where windows go and which one is in
// front; there the backend neither places nor raises windows, and Qt has nothing to warn about.
bool programPlacesWindows();

// Shows the window in front with the keyboard focus, as far as the window system lets a program.
void showInFront(QWidget& window);

// What the user's asking for the program (a second start, the tray's Show Clock or a click on its
// icon) brings forward: an open notice alone, which must be answered first, or else `window`,
// shown and no longer minimised. Returns what came forward.
QWidget& bringForward(QWidget& window);

} // namespace platform::qt
