#pragma once

#include <functional>

namespace platform {

// A timer owned by the run loop for the rest of the process. It fires first one interval after
// scheduling and then on the same grid, on the main thread, in the default mode only: a tick that
// falls due while a modal notice is open or a menu is being tracked is delivered once, from the
// event loop, after the last notice or menu closes; missed periods are never delivered one by one.
class Timer {
public:
    static void scheduledTimerWithTimeInterval(double seconds, std::function<void()> action,
                                               bool repeats);
};

} // namespace platform
