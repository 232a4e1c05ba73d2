// Preloaded into a program under test: refuses every thread that the C++ library's std::thread
// would start (EAGAIN, as under a process limit), and lets Qt's own threads start. Tells the
// program's start-up threads apart from the toolkit's without naming either.
#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <string_view>

namespace {

using Start = void* (*)(void*);
using Create = int(pthread_t*, const pthread_attr_t*, Start, void*);

bool startsInCxxLibrary(Start start) {
    Dl_info info{};
    return ::dladdr(reinterpret_cast<void*>(start), &info) != 0 && info.dli_fname &&
           std::string_view(info.dli_fname).find("libstdc++") != std::string_view::npos;
}

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, Start start,
                              void* argument) {
    if (startsInCxxLibrary(start))
        return EAGAIN;
    static const auto real = reinterpret_cast<Create*>(::dlsym(RTLD_NEXT, "pthread_create"));
    return real(thread, attributes, start, argument);
}
