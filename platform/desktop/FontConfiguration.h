#pragma once

// The desktop's font configuration, loaded on a thread of its own while the QApplication starts:
// Qt's font database, which loads it on first use, then finds it loaded. Leaves the fonts
// themselves, and every choice among them, to Qt.

#include <thread>

namespace platform::desktop {

class FontConfigurationLoad {
public:
    // Sets the user's locale, as the QApplication does as it starts, and starts loading. Nothing
    // may write the environment or set the locale until finish(): the load reads both.
    FontConfigurationLoad();
    ~FontConfigurationLoad();
    FontConfigurationLoad(const FontConfigurationLoad&) = delete;
    FontConfigurationLoad& operator=(const FontConfigurationLoad&) = delete;

    // Waits until the configuration is loaded.
    void finish();

private:
    std::thread loading_;
};

} // namespace platform::desktop
