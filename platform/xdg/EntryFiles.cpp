// XDG backend: bounded, non-blocking reads of entry files and the $PATH lookup of their programs.
// Leaves out caching: each command reads afresh what it needs.
#include "platform/xdg/EntryFiles.h"

#include "platform/xdg/BaseDirectories.h"

#include "platform/xdg/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform::xdg {
namespace {

struct DirectoryRelease {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

} // namespace

std::optional<std::string> readSmallFile(int directory, const std::string& name) {
    // Non-blocking, so that a FIFO planted under an entry's name cannot hang the program.
    const UniqueFd file(
        ::openat(directory, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::size_t>(status.st_size) > largestEntry)
        return std::nullopt;
    // One byte more than the size shows a file that grew while being read.
    std::string text(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t length = 0;
    while (length < text.size()) {
        const ssize_t count = ::read(file.get(), text.data() + length, text.size() - length);
        if (count == 0)
            break;
        if (count < 0 && errno != EINTR)
            return std::nullopt;
        if (count > 0)
            length += static_cast<std::size_t>(count);
    }
    if (length == text.size())
        return std::nullopt;
    text.resize(length);
    return text;
}

std::vector<std::string> namesInDirectory(int directory) {
    std::vector<std::string> names;
    // A descriptor of its own: fdopendir takes it over, and closedir gives it up.
    const int listingFd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listingFd < 0)
        return names;
    const std::unique_ptr<DIR, DirectoryRelease> stream(::fdopendir(listingFd));
    if (!stream) {
        ::close(listingFd);
        return names;
    }
    while (const dirent* entry = ::readdir(stream.get()))
        if (std::string_view name = entry->d_name; name != "." && name != "..")
            names.emplace_back(name);
    return names;
}

std::optional<std::string> resolvedPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error)
        return std::nullopt;
    return resolved.string();
}

std::optional<std::string> findExecutable(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return program.front() == '/' ? resolvedPath(program) : std::nullopt;
    const char* searchPath = std::getenv("PATH");
    const std::string_view list = searchPath ? searchPath : "/usr/local/bin:/usr/bin:/bin";
    for (const std::string_view directory : colonSeparated(list)) {
        const std::filesystem::path candidate = std::filesystem::path(directory) / program;
        std::error_code error;
        if (candidate.is_absolute() && std::filesystem::is_regular_file(candidate, error) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return resolvedPath(candidate.string());
    }
    return std::nullopt;
}

std::optional<std::string> programPlace(const std::string& program) {
    if (!program.starts_with('/'))
        return findExecutable(program);
    std::error_code error;
    std::filesystem::path place = std::filesystem::weakly_canonical(program, error);
    if (error)
        return std::nullopt;
    return place.string();
}

} // namespace platform::xdg
