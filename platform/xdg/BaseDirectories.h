// XDG backend: the base directories the autostart list and the launcher search read (the home
// directory, a user's directory and a system search list from their variables). Leaves out
// XDG_STATE_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR, which nothing here needs.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace platform::xdg {

// $HOME if absolute, else the password database's; empty when neither is known.
std::filesystem::path homeDirectory();

// $`variable` if absolute (relative values are ignored, as the base-directory rules require),
// else `underHome` below the home directory; empty when there is no home directory either.
std::filesystem::path userBaseDirectory(const char* variable, std::string_view underHome);

// The items of a colon-separated list ($PATH, $XDG_DATA_DIRS, $XDG_CURRENT_DESKTOP), empty ones
// included, in their order.
std::vector<std::string_view> colonSeparated(std::string_view list);

// The absolute entries of the colon-separated $`variable`, most important first; `fallback` when
// it is unset or empty.
std::vector<std::filesystem::path> systemBaseDirectories(const char* variable,
                                                         std::string_view fallback);

} // namespace platform::xdg
