// Interposes the C library's file calls for FileFaults.h; each passes through unless a fault is
// set.
#include "tests/support/FileFaults.h"

#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace fileFaults {
namespace {

// Built on first use, so an interposed call made while other static objects are still being set up
// finds a ready object with no faults.
Faults& current() {
    static Faults faults;
    return faults;
}

// RTLD_NEXT skips this program's own definition and finds the one after it in load order. Calling
// the function by its plain name would come straight back here.
template <typename Function> Function* next(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

// -1 with errno set when the step is to fail; 0 to go on.
int beforePlacing() {
    // The hook is taken out before it runs, so a hook that places a file itself does not start
    // again.
    if (std::function<void()> hook = std::exchange(current().beforePlacing, nullptr))
        hook();
    if (current().placingError == 0)
        return 0;
    errno = current().placingError;
    return -1;
}

} // namespace

ScopedFaults::ScopedFaults(Faults faults) {
    current() = std::move(faults);
}

ScopedFaults::~ScopedFaults() {
    // Clears to no faults instead of bringing back earlier ones, so scopes are not meant to nest.
    current() = Faults{};
}

} // namespace fileFaults

extern "C" {

int openat(int directory, const char* path, int flags, ...) {
    mode_t mode = 0;
    // The mode argument exists only with these flags. O_TMPFILE shares bits with O_DIRECTORY, so
    // the whole mask is compared.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && fileFaults::current().noUnnamedFiles) {
        errno = EOPNOTSUPP;
        return -1;
    }
    static const auto real = fileFaults::next<int(int, const char*, int, ...)>("openat");
    return real(directory, path, flags, mode);
}

int fsync(int file) {
    // When set, onSync decides alone: if it returns 0 the sync goes ahead, whatever fsyncError
    // holds.
    const std::function<int()>& onSync = fileFaults::current().onSync;
    if (const int error = onSync ? onSync() : fileFaults::current().fsyncError) {
        errno = error;
        return -1;
    }
    static const auto real = fileFaults::next<int(int)>("fsync");
    return real(file);
}

int linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) {
    if (fileFaults::beforePlacing() != 0)
        return -1;
    if (fileFaults::current().noHardLinks) {
        errno = EPERM;
        return -1;
    }
    static const auto real =
        fileFaults::next<int(int, const char*, int, const char*, int)>("linkat");
    return real(fromDirectory, from, toDirectory, to, flags);
}

int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
    if (fileFaults::beforePlacing() != 0)
        return -1;
    static const auto real = fileFaults::next<int(int, const char*, int, const char*)>("renameat");
    return real(fromDirectory, from, toDirectory, to);
}

int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to,
              unsigned int flags) {
    // Tested before beforePlacing(), so a refused call leaves the one-time hook for the next
    // placing call.
    if (flags != 0 && fileFaults::current().noRenameFlags) {
        errno = EINVAL;
        return -1;
    }
    if (fileFaults::beforePlacing() != 0)
        return -1;
    static const auto real =
        fileFaults::next<int(int, const char*, int, const char*, unsigned int)>("renameat2");
    return real(fromDirectory, from, toDirectory, to, flags);
}

} // extern "C"
