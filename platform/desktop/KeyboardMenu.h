#pragma once

// Opening a window's context menu from the keyboard. Qt opens it with the Menu key; Shift+F10 is
// the desktops' other key for it, on keyboards without a Menu key.

class QWidget;

namespace platform::desktop {

// Makes Shift+F10 open the context menu where the keyboard focus is in `window`, as the Menu key
// does. The shortcut belongs to the window.
void addContextMenuShortcut(QWidget& window);

} // namespace platform::desktop
