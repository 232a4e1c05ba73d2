#pragma once

#include <memory>
#include <string>

namespace platform {

// An application-modal notice. While any notice runs, repeating timers hold their ticks back.
class Alert {
public:
    Alert();
    ~Alert();
    Alert(const Alert&) = delete;
    Alert& operator=(const Alert&) = delete;

    // CR LF pairs and lone line feeds are shown as line breaks.
    void setMessageText(std::string text);
    // Shown below the message, in smaller type, as its explanation; none unless set.
    void setInformativeText(std::string text);
    void addButtonWithTitle(std::string title);
    // Blocks until the user dismisses the notice; returns the index of the chosen button.
    int runModal();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
