#include "platform/Bundle.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

// What the kernel appends to the link of a file that was unlinked while it runs.
constexpr std::string_view deletedSuffix = " (deleted)";

struct FreeResolved {
    void operator()(char* path) const { std::free(path); }
};

// realpath(3) rather than std::filesystem::canonical: the same answer, run at every start, without
// bringing libstdc++'s filesystem code into memory.
std::string canonicalPath(const std::string& path) {
    const std::unique_ptr<char, FreeResolved> resolved(::realpath(path.c_str(), nullptr));
    return resolved ? std::string(resolved.get()) : std::string();
}

// The running program's path. Once an upgrade has replaced the file (or it was removed), the link
// names the old file as "PATH (deleted)": PATH is where the program is installed, and holds the
// upgraded one if there is one.
std::string executablePath(const std::string& executableLink) {
    if (std::string path = canonicalPath(executableLink); !path.empty())
        return path;
    std::error_code error;
    std::string target = std::filesystem::read_symlink(executableLink, error).string();
    if (error || !target.starts_with('/') || !target.ends_with(deletedSuffix))
        return std::string();
    target.resize(target.size() - deletedSuffix.size());
    const std::filesystem::path place = std::filesystem::weakly_canonical(target, error);
    return error ? std::string() : place.string();
}

bool isInside(const std::string& path, const std::string& directory) {
    return !directory.empty() && path.size() > directory.size() && path.starts_with(directory) &&
           (directory.ends_with('/') || path[directory.size()] == '/');
}

// The image file of the AppImage that started this process, if it did. An AppImage's runtime
// sets $APPDIR to its mount and $APPIMAGE to the image; programs started from an AppImage (a
// terminal, a launcher) pass both on to everything they start, so the two count only when this
// program's own executable lies inside that mount.
std::string appImagePath(const std::string& executable, const char* appImage, const char* appDir) {
    if (appImage == nullptr || appDir == nullptr || appImage[0] != '/' || appDir[0] != '/')
        return std::string();
    if (!isInside(executable, canonicalPath(appDir)))
        return std::string();
    std::error_code error;
    if (!std::filesystem::is_regular_file(appImage, error) || ::access(appImage, X_OK) != 0)
        return std::string();
    return canonicalPath(appImage);
}

} // namespace

std::string Bundle::locateProgram(const std::string& executableLink, const char* appImage,
                                  const char* appDir) {
    const std::string executable = executablePath(executableLink);
    if (executable.empty())
        return executable;
    std::string image = appImagePath(executable, appImage, appDir);
    return image.empty() ? executable : image;
}

const Bundle& Bundle::mainBundle() {
    static const Bundle bundle(
        locateProgram("/proc/self/exe", std::getenv("APPIMAGE"), std::getenv("APPDIR")));
    return bundle;
}

} // namespace platform
