#pragma once

#include <string>

namespace platform {

// printf-style formatting. The format must be a string literal: the compiler checks every
// argument against it (-Wformat=2 turns a mismatch or a non-literal format into an error).
[[gnu::format(printf, 1, 2)]] std::string stringWithFormat(const char* format, ...);

// One line on standard error behind a timestamp and a "program[pid:tid]" prefix, and the same
// message to the system log.
[[gnu::format(printf, 1, 2)]] void log(const char* format, ...);

} // namespace platform
