// Starts a program and reports, from outside it, how long it took from exec to the first window
// it maps on the X display.
//
// Usage: bench-mapwatch PROGRAM [ARGS...]
// Prints "pid N" once the program runs, "mapped_ms T" when its first top-level window (one that
// carries its _NET_WM_PID) is mapped, and then waits for it to end and exits with its status.
// The harness ends the program by its pid. MAPWATCH_CHILD_PRELOAD becomes the program's
// LD_PRELOAD, so that a preloaded library (libfaketime) works on the program and not on the
// watcher's own clock and waits.

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ConnectionCloser {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

using Clock = std::chrono::steady_clock;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(
        connection, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name);
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::optional<uint32_t> windowPid(xcb_connection_t* connection, xcb_window_t window,
                                  xcb_atom_t pidAtom) {
    const auto cookie = xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1);
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

// Asks for the structure events of a new top-level window and tells whether it is mapped
// already (it may have been mapped before the request reached the server).
bool watchWindow(xcb_connection_t* connection, xcb_window_t window) {
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
}

[[noreturn]] void execProgram(char** argv) {
    if (const char* preload = std::getenv("MAPWATCH_CHILD_PRELOAD")) {
        setenv("LD_PRELOAD", preload, 1);
        unsetenv("MAPWATCH_CHILD_PRELOAD");
    }
    execvp(argv[0], argv);
    std::fprintf(stderr, "bench-mapwatch: cannot run %s\n", argv[0]);
    std::_Exit(127);
}

int exitStatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    return 128 + WTERMSIG(waitStatus);
}

// Waits for the first mapped window of `pid`; false when the program ended first (then `ended`
// is set and `waitStatus` holds its status) or the display went away.
bool waitForMap(xcb_connection_t* connection, pid_t pid, int& waitStatus, bool& ended) {
    const xcb_atom_t pidAtom = internAtom(connection, "_NET_WM_PID");
    const auto isOurs = [&](xcb_window_t window) {
        return windowPid(connection, window, pidAtom) == static_cast<uint32_t>(pid);
    };
    pollfd display{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(connection)) {
            const std::unique_ptr<xcb_generic_event_t, FreeDeleter> event(raw);
            switch (event->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(raw);
                if (watchWindow(connection, created->window) && isOurs(created->window))
                    return true;
                break;
            }
            case XCB_MAP_NOTIFY: {
                const auto* mapped = reinterpret_cast<const xcb_map_notify_event_t*>(raw);
                if (isOurs(mapped->window))
                    return true;
                break;
            }
            default:
                break;
            }
        }
        if (xcb_connection_has_error(connection))
            return false;
        if (waitpid(pid, &waitStatus, WNOHANG) == pid) {
            ended = true;
            return false;
        }
        if (poll(&display, 1, 100) < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-mapwatch PROGRAM [ARGS...]\n");
        return 2;
    }
    const Connection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get())) {
        std::fprintf(stderr, "bench-mapwatch: no X display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection.get(), screen->root, XCB_CW_EVENT_MASK, &rootMask);
    // A round trip, so that the server applies the mask before the program starts.
    std::free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()),
                                        nullptr));

    const auto started = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("bench-mapwatch: fork");
        return 2;
    }
    if (pid == 0)
        execProgram(argv + 1);
    std::printf("pid %d\n", pid);
    std::fflush(stdout);

    int waitStatus = 0;
    bool ended = false;
    if (waitForMap(connection.get(), pid, waitStatus, ended)) {
        const std::chrono::duration<double, std::milli> elapsed = Clock::now() - started;
        std::printf("mapped_ms %.3f\n", elapsed.count());
        std::fflush(stdout);
    }
    if (!ended)
        waitpid(pid, &waitStatus, 0);
    return exitStatusOf(waitStatus);
}
