#include "platform/Bundle.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

std::string canonicalPath(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return error ? std::string() : resolved.string();
}

// An AppImage runs from a temporary mount that vanishes when it exits; the image file that
// the runtime names is what stays installed. Only an absolute path to an existing regular file
// is taken, so a stray or relative value cannot redirect the program's path.
bool namesAppImage(const char* appImage) {
    if (appImage == nullptr)
        return false;
    const std::filesystem::path path(appImage);
    std::error_code error;
    return path.is_absolute() && std::filesystem::is_regular_file(path, error);
}

} // namespace

std::string Bundle::locateProgram(const char* appImage) {
    if (namesAppImage(appImage))
        if (std::string image = canonicalPath(appImage); !image.empty())
            return image;
    return canonicalPath("/proc/self/exe");
}

const Bundle& Bundle::mainBundle() {
    static const Bundle bundle(locateProgram(std::getenv("APPIMAGE")));
    return bundle;
}

} // namespace platform
