// The font configuration loaded on a thread of its own, through fontconfig, as Qt's font database
// on X11 and Wayland would load it. Leaves reloading and every query to Qt.

#include "platform/desktop/FontConfiguration.h"

#include <fontconfig/fontconfig.h>

#include <clocale>
#include <system_error>

namespace platform::desktop {

// Reading some fifty configuration files takes a few milliseconds, which Qt would spend when the
// first text is measured; the QApplication's start does not use fonts. Should Qt ask before the
// load has ended, fontconfig loads the configuration for it as well and keeps one of the two.
FontConfigurationLoad::FontConfigurationLoad() {
    // Set before the load reads it, not while: Qt sets the same again.
    std::setlocale(LC_ALL, "");
    try {
        loading_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare (a process limit): Qt loads it when it needs it.
    }
}

FontConfigurationLoad::~FontConfigurationLoad() {
    finish();
}

void FontConfigurationLoad::finish() {
    if (loading_.joinable())
        loading_.join();
}

} // namespace platform::desktop
