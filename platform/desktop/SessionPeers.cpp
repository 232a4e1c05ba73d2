// Qt backend: the session's peers checked before the QApplication exists, each through the
// library that Qt reaches it with (libdbus for the buses, libICE for the session manager), and the
// session manager's broken connection dropped. Leaves what each peer says to Qt.

#include "platform/desktop/SessionPeers.h"

#include <X11/ICE/ICElib.h>
#include <dbus/dbus.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace platform::desktop {

namespace {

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

// True for an address that libdbus refuses at once, and for one naming a program to run or a bus
// to launch, which asking would start.
bool notToAsk(const std::string& address) {
    Error error;
    DBusAddressEntry** entries = nullptr;
    int count = 0;
    if (address.empty() || !dbus_parse_address(address.c_str(), &entries, &count, error.get()))
        return true;
    const std::unique_ptr<DBusAddressEntry*, FreeEntries> owned(entries);
    for (int index = 0; index < count; ++index) {
        const std::string_view method = dbus_address_entry_get_method(entries[index]);
        if (method == "unixexec" || method == "autolaunch")
            return true;
    }
    return false;
}

template <typename Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

std::string rootWindowProperty(xcb_connection_t* x11, std::string_view name) {
    const XcbReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(
            x11, xcb_intern_atom(x11, 1, static_cast<uint16_t>(name.size()), name.data()), nullptr),
        &std::free);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x11)).data;
    if (!atom || atom->atom == XCB_ATOM_NONE || !screen)
        return {};
    // As Qt reads it: a string of at most 4 KiB.
    const XcbReply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(
            x11, xcb_get_property(x11, 0, screen->root, atom->atom, XCB_ATOM_STRING, 0, 1024),
            nullptr),
        &std::free);
    if (!property || property->format != 8)
        return {};
    const auto* value = static_cast<const char*>(xcb_get_property_value(property.get()));
    return std::string(value,
                       static_cast<std::size_t>(xcb_get_property_value_length(property.get())));
}

// An address of no transport at all, which libdbus refuses at once: Qt runs without that bus.
void runWithoutBus(const char* variable) {
    ::setenv(variable, "disabled:", 1);
}

// libICE ends the program when the connection breaks, unless told otherwise. Qt's X11 plugin sets
// no handler of its own and goes on watching the connection's socket, which a closed peer keeps
// readable for ever: its descriptor is made one that never is (an empty eventfd), and closed with
// the connection when Qt closes that.
void dropBrokenConnection(IceConn connection) {
    const int socket = IceConnectionNumber(connection);
    const int quiet = ::eventfd(0, EFD_CLOEXEC);
    if (quiet < 0)
        return;
    ::dup3(quiet, socket, O_CLOEXEC);
    ::close(quiet);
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

std::string accessibilityBusAddress(xcb_connection_t* x11) {
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address)
        return address;
    return x11 ? rootWindowProperty(x11, "AT_SPI_BUS") : std::string();
}

PeerQuestion busQuestion(const std::string& address) {
    if (notToAsk(address))
        return {};
    return [address] {
        Error error;
        DBusConnection* connection = dbus_connection_open_private(address.c_str(), error.get());
        if (!connection)
            return;
        dbus_bus_register(connection, error.get());
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    };
}

PeerQuestion sessionManagerQuestion(const std::string& networkIds) {
    if (networkIds.empty())
        return {};
    return [networkIds] {
        std::string ids = networkIds; // libICE takes it as writable
        char error[256];
        if (IceConn connection =
                IceOpenConnection(ids.data(), nullptr, False, 0, sizeof error, error))
            IceCloseConnection(connection);
    };
}

namespace {

struct Peer {
    const char* name;
    const char* without;
    void (*leaveOut)();
};

// In the order they are asked.
const Peer sessionBus{"the session bus", "it", [] { runWithoutBus("DBUS_SESSION_BUS_ADDRESS"); }};
// Qt opens no session management where the variable is not set.
const Peer sessionManager{"the session manager", "session management",
                          [] { ::unsetenv("SESSION_MANAGER"); }};
const Peer accessibilityBus{"the accessibility bus", "it",
                            [] { runWithoutBus("AT_SPI_BUS_ADDRESS"); }};

} // namespace

SessionPeerCheck::SessionPeerCheck(std::chrono::milliseconds bound)
    : deadline_(std::chrono::steady_clock::now() + bound) {
    const char* managerIds = std::getenv("SESSION_MANAGER");
    questions_.ask(busQuestion(sessionBusAddress()));
    questions_.ask(sessionManagerQuestion(managerIds ? managerIds : ""));
}

void SessionPeerCheck::leaveOutSilent(const std::string& program, xcb_connection_t* x11) {
    questions_.ask(busQuestion(accessibilityBusAddress(x11)));
    const std::vector<bool> unanswered = questions_.unanswered(deadline_);
    const Peer* peers[] = {&sessionBus, &sessionManager, &accessibilityBus};
    for (std::size_t index = 0; index < unanswered.size(); ++index) {
        if (!unanswered[index])
            continue;
        std::fprintf(stderr, "%s: %s does not answer: running without %s\n", program.c_str(),
                     peers[index]->name, peers[index]->without);
        peers[index]->leaveOut();
    }
}

void surviveSessionManagerLoss() {
    IceSetIOErrorHandler(dropBrokenConnection);
}

} // namespace platform::desktop
