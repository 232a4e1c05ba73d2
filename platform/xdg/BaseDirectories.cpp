// XDG backend: the base directories from the environment and the password database. Leaves out
// creating them: each user of a directory decides that.
#include "platform/xdg/BaseDirectories.h"

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform::xdg {
namespace {

// Null, from an unset variable or a missing pw_dir, and the empty string both count as not
// absolute, so callers pass getenv results straight in.
bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

} // namespace

std::filesystem::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); isAbsolute(home))
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry also yields 0, with found left null, hence both tests. pw_dir points
    // into buffer, so the returned path must copy it before buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        isAbsolute(found->pw_dir))
        return found->pw_dir;
    return {};
}

std::filesystem::path userBaseDirectory(const char* variable, std::string_view underHome) {
    if (const char* value = std::getenv(variable); isAbsolute(value))
        return value;
    const std::filesystem::path home = homeDirectory();
    // Joining onto an empty home would give a relative path such as .local/share, resolved against
    // the working directory.
    return home.empty() ? home : home / underHome;
}

std::vector<std::string_view> colonSeparated(std::string_view list) {
    std::vector<std::string_view> items;
    // With <=, a trailing colon still yields its empty item: "a:" gives "a", then start 2 equals
    // the size and "" follows. An empty list gives one empty item.
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        items.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

std::vector<std::filesystem::path> systemBaseDirectories(const char* variable,
                                                         std::string_view fallback) {
    const char* value = std::getenv(variable);
    const std::string_view list = value && *value ? value : fallback;
    std::vector<std::filesystem::path> directories;
    for (const std::string_view item : colonSeparated(list))
        if (item.starts_with('/'))
            directories.emplace_back(item);
    return directories;
}

} // namespace platform::xdg
