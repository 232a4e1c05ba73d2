// Qt backend: the session-bus check made before the QApplication exists. The address is read by
// libdbus's own parser, as Qt's connection will read it; a Unix socket is connected and the bus
// asked for the first line of its authentication, within a bound. Leaves the bus's other
// transports to libdbus, unchecked.

#include "platform/desktop/SessionBusCheck.h"

#include "platform/xdg/UniqueFd.h"

#include <dbus/dbus.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace platform::desktop {

namespace {

using Clock = std::chrono::steady_clock;

// What one address of the list tells.
enum class Outcome { answers, silent, notThere };

struct FreeEntries {
    void operator()(DBusAddressEntry** entries) const { dbus_address_entries_free(entries); }
};

class Error {
public:
    Error() { dbus_error_init(&error_); }
    ~Error() { dbus_error_free(&error_); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;

    DBusError* get() { return &error_; }

private:
    DBusError error_;
};

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

// False when the deadline passes before the socket has something to read (or has closed).
bool readableBefore(int fd, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, millisecondsUntil(deadline));
        if (ready >= 0)
            return ready > 0;
        if (errno != EINTR)
            return true; // no telling: libdbus is left to find out
    }
}

// Asks as libdbus begins, offering this user's credentials. Any reply, a refusal or the bus
// closing the connection answers; the connection ends there, before the bus makes this a client
// and tells every other one so.
Outcome askForAnswer(int fd, Clock::time_point deadline) {
    std::string offer("\0AUTH EXTERNAL ", 15);
    for (const char digit : std::to_string(::getuid())) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(digit));
        offer += hex;
    }
    offer += "\r\n";
    if (::send(fd, offer.data(), offer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(offer.size()))
        return Outcome::answers; // a connection already gone, which libdbus gives up on at once
    return readableBefore(fd, deadline) ? Outcome::answers : Outcome::silent;
}

// The socket of a unix: address, by its path or its abstract name. The forms to listen on (dir,
// tmpdir, runtime), one naming both a path and a name, and a name too long are nothing to connect
// to, for libdbus as here.
Outcome tryUnixAddress(DBusAddressEntry* entry, Clock::time_point deadline) {
    const char* path = dbus_address_entry_get_value(entry, "path");
    const char* abstract = dbus_address_entry_get_value(entry, "abstract");
    if ((path == nullptr) == (abstract == nullptr))
        return Outcome::notThere;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string_view name = path ? path : abstract;
    // An abstract name starts after a zero byte; a path ends with one.
    const std::size_t start = path ? 0 : 1;
    if (start + name.size() >= sizeof address.sun_path)
        return Outcome::notThere;
    name.copy(address.sun_path + start, name.size());
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + start + name.size() + (1 - start));

    const xdg::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket)
        return Outcome::answers; // no telling: libdbus is left to find out
    while (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        // A bus that stopped taking connections leaves its queue full; a busy one empties it.
        if (errno != EAGAIN)
            return Outcome::notThere;
        if (Clock::now() >= deadline)
            return Outcome::silent;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return askForAnswer(socket.get(), deadline);
}

// Transports that libdbus opens in ways of their own (a TCP host to look up, a program to run, a
// bus to launch), which a check here would wait for as long.
bool untriedTransport(std::string_view method) {
    return method == "tcp" || method == "nonce-tcp" || method == "unixexec" ||
           method == "autolaunch";
}

} // namespace

std::string sessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime == '\0')
        return {};
    // As libdbus takes it: a socket of this user's own.
    const std::string path = std::string(runtime) + "/bus";
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) ||
        status.st_uid != ::getuid())
        return {};
    const std::unique_ptr<char, void (*)(void*)> escaped(dbus_address_escape_value(path.c_str()),
                                                         dbus_free);
    return escaped ? "unix:path=" + std::string(escaped.get()) : std::string();
}

bool sessionBusSilent(const std::string& address, std::chrono::milliseconds bound) {
    const Clock::time_point deadline = Clock::now() + bound;
    Error error;
    DBusAddressEntry** entries = nullptr;
    int count = 0;
    if (address.empty() || !dbus_parse_address(address.c_str(), &entries, &count, error.get()))
        return false;
    const std::unique_ptr<DBusAddressEntry*, FreeEntries> owned(entries);
    for (int index = 0; index < count; ++index) {
        const std::string_view method = dbus_address_entry_get_method(entries[index]);
        if (method == "unix") {
            if (const Outcome outcome = tryUnixAddress(entries[index], deadline);
                outcome != Outcome::notThere)
                return outcome == Outcome::silent;
        } else if (untriedTransport(method)) {
            return false;
        }
        // Any other is no transport libdbus knows: it goes on to the next address, as here.
    }
    return false;
}

// An address of no transport at all, which libdbus refuses at once.
void runWithoutSessionBus() {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

} // namespace platform::desktop
