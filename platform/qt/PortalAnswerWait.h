// Qt backend: the wait for the desktop portal's answer inside the Qt event loop, so that the
// window stays painted while the desktop asks the user. Leaves out a busy pointer.
#pragma once

namespace platform::qt {

// Hands the XDG backend a wait that runs Qt's events but the user's input, with the program's
// ticks held as while a notice is open; where Qt does not run GLib's main context (QT_NO_GLIB),
// GLib's own wait stands in, and the window waits unpainted.
void installPortalAnswerWait();

} // namespace platform::qt
