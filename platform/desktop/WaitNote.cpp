// The start-up wait's note: a SIGALRM handler that writes a line prepared beforehand. Leaves what
// is waited for to its caller.

#include "platform/desktop/WaitNote.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace platform::desktop {

namespace {

// Written by the handler alone once armed, so it is prepared before and never changes meanwhile.
std::array<char, 512> noteLine{};
std::size_t noteLength = 0;

// Only async-signal-safe calls; a standard error that takes nothing at once (a full pipe) loses
// the line rather than holding the program a second time.
void writeNote(int) {
    pollfd takes{STDERR_FILENO, POLLOUT, 0};
    if (::poll(&takes, 1, 0) == 1 && (takes.revents & POLLOUT) != 0) [[maybe_unused]]
        const ssize_t written = ::write(STDERR_FILENO, noteLine.data(), noteLength);
}

} // namespace

WaitNote::WaitNote(const std::string& line, std::chrono::seconds bound) {
    noteLength = std::min(line.size(), noteLine.size());
    std::copy_n(line.begin(), noteLength, noteLine.begin());
    struct sigaction note {};
    note.sa_handler = writeNote;
    note.sa_flags = SA_RESTART;
    sigemptyset(&note.sa_mask);
    ::sigaction(SIGALRM, &note, &previous_);
    ::alarm(static_cast<unsigned>(bound.count()));
}

WaitNote::~WaitNote() {
    ::alarm(0);
    ::sigaction(SIGALRM, &previous_, nullptr);
}

} // namespace platform::desktop
