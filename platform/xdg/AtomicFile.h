// XDG backend: whole-or-nothing file writes in a directory. A new file is written unnamed
// (O_TMPFILE), made durable and then linked into place, so that a kill at any moment leaves no
// trace; where the file system cannot do that, or a file is replaced, a locked temporary name is
// used for the moment of the swap, and those a killed writer left are removed at the next write.
// Where it can neither rename without replacing nor link, a new file is made under its own name
// and a kill mid-write leaves there a file that starts with zero bytes, which no desktop starts.
// Leaves out locking of the target: the last writer of a replacement wins.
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
