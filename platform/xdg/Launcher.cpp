// XDG backend: the launcher search over the applications directories of the XDG data dirs, with
// bounded reads and no caching (it runs once per run-at-startup command). Leaves out the
// desktop's mimeinfo and menu caches, which need not be there.
#include "platform/xdg/Launcher.h"

#include "platform/xdg/BaseDirectories.h"
#include "platform/xdg/EntryFiles.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

namespace platform::xdg {
namespace {

constexpr std::string_view launcherSuffix = ".desktop";
// Launchers sit in applications/ or a vendor folder or two below it; deeper trees are not menus.
constexpr int deepestFolder = 3;

std::vector<std::filesystem::path> applicationDirectories() {
    std::vector<std::filesystem::path> directories;
    if (std::filesystem::path dataHome = userBaseDirectory("XDG_DATA_HOME", ".local/share");
        !dataHome.empty())
        directories.push_back(std::move(dataHome));
    for (std::filesystem::path& directory :
         systemBaseDirectories("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        directories.push_back(std::move(directory));
    for (std::filesystem::path& directory : directories)
        directory /= "applications";
    return directories;
}

// A launcher's desktop file id: its path below applications/, folders joined with '-'.
std::string launcherId(const std::filesystem::path& relativePath) {
    std::string id;
    for (const std::filesystem::path& component : relativePath)
        id += (id.empty() ? "" : "-") + component.string();
    return id;
}

// The launchers of one applications directory, each with its id; none where it cannot be read.
std::vector<std::pair<std::string, std::filesystem::path>>
launchersIn(const std::filesystem::path& directory) {
    std::vector<std::pair<std::string, std::filesystem::path>> launchers;
    std::error_code error;
    std::filesystem::recursive_directory_iterator walk(
        directory, std::filesystem::directory_options::skip_permission_denied, error);
    for (const std::filesystem::recursive_directory_iterator end; !error && walk != end;
         walk.increment(error)) {
        if (walk.depth() >= deepestFolder)
            walk.disable_recursion_pending();
        const std::filesystem::path& path = walk->path();
        const std::string name = path.filename().string();
        if (name.size() > launcherSuffix.size() && name.ends_with(launcherSuffix))
            launchers.emplace_back(launcherId(path.lexically_relative(directory)), path);
    }
    // Id order, so that of two launchers for the program the same one wins every time.
    std::sort(launchers.begin(), launchers.end());
    return launchers;
}

} // namespace

std::optional<EntryLabel> findLauncherLabel(const std::string& canonicalProgram) {
    std::set<std::string> decidedIds;
    for (const std::filesystem::path& directory : applicationDirectories()) {
        for (const auto& [id, path] : launchersIn(directory)) {
            if (!decidedIds.insert(id).second)
                continue;
            const std::optional<std::string> text = readSmallFile(AT_FDCWD, path.string());
            const std::optional<LauncherFacts> launcher = text ? readLauncher(*text) : std::nullopt;
            if (launcher && launcher->shown && launcher->program &&
                findExecutable(*launcher->program) == canonicalProgram)
                return launcher->label;
        }
    }
    return std::nullopt;
}

} // namespace platform::xdg
