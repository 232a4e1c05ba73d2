#pragma once

// The end of a launch that a running copy took over on X11: the window is activated at the
// time of the user's request, and the launcher's busy feedback ends.

class QString;
class QWidget;

namespace platform::desktop {

// On X11, with the start-up id that the launcher gave the second start: asks the window manager
// to activate `window` as of the id's time stamp (so that focus-stealing prevention sees the
// user's request, not the program's last event) and tells the launcher that the start is
// complete. Does nothing elsewhere or without an id.
void finishStartup(QWidget& window, const QString& startupId);

} // namespace platform::desktop
