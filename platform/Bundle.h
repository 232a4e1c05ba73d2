#pragma once

#include <string>

namespace platform {

class Bundle {
public:
    static const Bundle& mainBundle();
    // The canonical absolute path of the installed program (under an AppImage, the image file).
    const std::string& bundlePath() const { return path_; }

    explicit Bundle(std::string path) : path_(std::move(path)) {}

private:
    std::string path_;
};

} // namespace platform
