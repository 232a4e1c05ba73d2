// Qt backend: the desktop portal's Background request over Qt's D-Bus module, waited for inside
// the Qt event loop, so that the window stays painted while the desktop asks the user. Leaves out
// a busy pointer and the parent window, which the desktop's question then stands without.
#pragma once

#include "platform/xdg/BackgroundPortal.h"

#include <chrono>
#include <string>
#include <vector>

namespace platform::qt {

// Asks the portal on the session bus and waits up to `bound` for its answer, running Qt's events
// but the user's input, with the program's ticks held as while a notice is open. The reason goes
// only with a request to be started.
xdg::BackgroundAnswer requestBackground(bool autostart, const std::vector<std::string>& commandLine,
                                        const std::string& reason,
                                        std::chrono::milliseconds bound = xdg::answerBound);

// Hands the XDG backend the request above.
void installBackgroundRequest();

} // namespace platform::qt
