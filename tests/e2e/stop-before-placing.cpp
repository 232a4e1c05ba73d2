// Preloaded into a program under test: the first time it puts a new desktop entry in place (the
// link of a written file, or its rename), it stops itself with SIGSTOP just before, so that a
// test can act while the entry is written but not yet there, then let it go on with SIGCONT.
#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <string_view>

namespace {

std::atomic<bool> stopped{false};

void stopBeforeEntry(const char* name) {
    if (std::string_view(name).ends_with(".desktop") && !stopped.exchange(true))
        std::raise(SIGSTOP);
}

template <typename Function> Function* next(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) {
    stopBeforeEntry(to);
    static const auto real = next<int(int, const char*, int, const char*, int)>("linkat");
    return real(fromDirectory, from, toDirectory, to, flags);
}

int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to,
              unsigned int flags) {
    stopBeforeEntry(to);
    static const auto real =
        next<int(int, const char*, int, const char*, unsigned int)>("renameat2");
    return real(fromDirectory, from, toDirectory, to, flags);
}

} // extern "C"
