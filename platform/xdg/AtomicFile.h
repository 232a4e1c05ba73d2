// XDG backend: whole-or-nothing file writes in a directory (temporary file in the same
// directory, fsync, rename, fsync of the directory). Leaves out locking: the last writer wins.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform::xdg {

// Creates `name` in the directory with `content`, never replacing an existing entry of that
// name. Returns 0 or an errno value (EEXIST when the name is taken).
int createFileAtomically(int directory, const std::string& name, std::string_view content);

// Replaces `name` with `content`, but only if `stillExpected()` holds just before the swap.
// Returns 0, an errno value, or ESTALE when the expectation failed.
int replaceFileAtomically(int directory, const std::string& name, std::string_view content,
                          const std::function<bool()>& stillExpected);

} // namespace platform::xdg
