// Faults and pauses at exact steps of the file writes the login-items list makes. The C library's
// calls for them are interposed in the test program itself; they pass straight through unless a
// test has set a fault, and a child made with fork() keeps its parent's.
#pragma once

#include <functional>

namespace fileFaults {

struct Faults {
    // openat() with O_TMPFILE fails as on a file system without unnamed files.
    bool noUnnamedFiles = false;
    // renameat2() with flags fails as on a file system without them.
    bool noRenameFlags = false;
    // linkat() fails with EPERM, as on a file system without hard links.
    bool noHardLinks = false;
    // errno values for fsync() and for the calls that put a file in place (linkat, renameat,
    // renameat2); 0 for none.
    int fsyncError = 0;
    int placingError = 0;
    // Runs once, just before the first call that puts a file in place.
    std::function<void()> beforePlacing;
    // Runs at every fsync(), before it; a nonzero result fails that call with that errno value.
    std::function<int()> onSync;
};

// The faults hold until the scope ends.
class ScopedFaults {
public:
    explicit ScopedFaults(Faults faults);
    ~ScopedFaults();
    ScopedFaults(const ScopedFaults&) = delete;
    ScopedFaults& operator=(const ScopedFaults&) = delete;
};

} // namespace fileFaults
