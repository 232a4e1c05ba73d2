#pragma once

#include <string>

namespace platform {

class Bundle {
public:
    // Found on first use, which applicationMain makes at launch: the running program's file may be
    // replaced by an upgrade later, and the path found now then names the upgraded program.
    static const Bundle& mainBundle();
    // The canonical absolute path of the installed program (under an AppImage, the image file).
    const std::string& bundlePath() const { return path_; }

    // How mainBundle() finds that path. `executableLink` is a link to the running program's file
    // (/proc/self/exe); `appImage` and `appDir` are the values of $APPIMAGE and $APPDIR, null when
    // unset. The image file when the executable lies inside `appDir` (the mount of the image that
    // started this process) and `appImage` is an absolute path to an executable regular file: the
    // two are otherwise inherited from some other program. Else the executable's path, also once
    // its file has been replaced or removed. Empty when the link cannot be read.
    static std::string locateProgram(const std::string& executableLink, const char* appImage,
                                     const char* appDir);

    explicit Bundle(std::string path) : path_(std::move(path)) {}

private:
    std::string path_;
};

} // namespace platform
