#pragma once

#include <string>

namespace platform {

class Bundle {
public:
    static const Bundle& mainBundle();
    // The canonical absolute path of the installed program (under an AppImage, the image file).
    const std::string& bundlePath() const { return path_; }

    // How mainBundle() finds that path, given the value of $APPIMAGE (null when unset): the image
    // file if the value is an absolute path to an existing regular file, else the running
    // executable. Empty when neither can be resolved (an executable deleted while it runs).
    static std::string locateProgram(const char* appImage);

    explicit Bundle(std::string path) : path_(std::move(path)) {}

private:
    std::string path_;
};

} // namespace platform
