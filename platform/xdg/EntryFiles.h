// XDG backend: reading Desktop Entry files and their directories safely and finding the program
// one names, shared by the autostart list, its writes and the launcher search. Leaves out writing
// (AtomicFile.h does that).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform::xdg {

// No entry of ours or a desktop's comes near this; anything larger is not read.
constexpr std::size_t largestEntry = 64 * 1024;

// The whole of `name` (relative to the open `directory`, or absolute), if it is a regular file
// no larger than `largestEntry`; none otherwise. A FIFO or device never blocks the caller.
std::optional<std::string> readSmallFile(int directory, const std::string& name);

// The names in the open `directory`, "." and ".." left out; empty when it cannot be read.
std::vector<std::string> namesInDirectory(int directory);

// The path with every link and dot component resolved; none when it does not exist.
std::optional<std::string> resolvedPath(const std::string& path);

// Where a launcher's program is: an absolute path as it stands, a bare name looked up on $PATH as
// the launcher would; none when there is no such program (a relative path with a slash never
// names one).
std::optional<std::string> findExecutable(const std::string& program);

// Where a launcher's program is or was: as findExecutable, but an absolute path whose file is gone
// (uninstalled, or caught mid-upgrade) is still the program's place, with the links of what is
// left of it resolved.
std::optional<std::string> programPlace(const std::string& program);

} // namespace platform::xdg
