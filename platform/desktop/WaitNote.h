#pragma once

// One line on standard error when a wait at start-up outlasts its bound, for the waits the program
// cannot bound itself: without its display there is nothing to show, so it waits on, but says why.
// Leaves the wait alone: the call waited on goes on as before.

#include <chrono>
#include <string>

#include <signal.h>

namespace platform::desktop {

// While it lives, `line` goes to standard error once `bound` has passed, from a signal handler
// (SIGALRM, with SA_RESTART, so that the wait goes on). One at a time.
class WaitNote {
public:
    WaitNote(const std::string& line, std::chrono::seconds bound);
    ~WaitNote();
    WaitNote(const WaitNote&) = delete;
    WaitNote& operator=(const WaitNote&) = delete;

private:
    struct sigaction previous_ {};
};

} // namespace platform::desktop
