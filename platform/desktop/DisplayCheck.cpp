// Qt backend: the display check made before the QApplication exists, reading the platform choice
// as Qt does, opening the X display with libxcb and connecting to the Wayland compositor with
// libwayland-client, the libraries that Qt's own plugins use; the Wayland one is loaded only where
// a compositor is to be checked. Leaves Qt's other platforms to Qt.

#include "platform/desktop/DisplayCheck.h"

#include <QByteArray>
#include <QtGlobal>

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace platform::desktop {

namespace {

constexpr char noDisplay[] = "cannot open a display: set DISPLAY or WAYLAND_DISPLAY";

// The value after the last "-name" or "--name" argument, as Qt reads its own options.
std::optional<std::string> optionValue(int argc, char** argv, std::string_view name) {
    std::optional<std::string> value;
    for (int index = 1; index + 1 < argc; ++index) {
        std::string_view argument = argv[index];
        if (argument.starts_with("--"))
            argument.remove_prefix(1);
        if (argument.starts_with('-') && argument.substr(1) == name)
            value = argv[++index];
    }
    return value;
}

std::string environment(const char* name) {
    return qgetenv(name).toStdString();
}

// What Qt tries by default on Linux: X11, unless a Wayland session puts Wayland first (outside
// GNOME, where Qt keeps X11).
std::string qtDefaultPlatforms() {
    const QByteArray desktops =
        (qgetenv("XDG_CURRENT_DESKTOP") + ':' + qgetenv("XDG_SESSION_DESKTOP")).toLower();
    if (environment("XDG_SESSION_TYPE") == "wayland" && !desktops.contains("gnome"))
        return "wayland;xcb";
    return "xcb";
}

std::string waylandDisplayName() {
    const std::string name = environment("WAYLAND_DISPLAY");
    return name.empty() ? "wayland-0" : name;
}

struct CloseLibrary {
    void operator()(void* library) const { dlclose(library); }
};
using Library = std::unique_ptr<void, CloseLibrary>;

// Connects and disconnects at once with the library the Wayland plugin loads. Loaded here rather
// than linked, so that an X11 desktop carries none of it.
bool waylandConnects() {
    const Library library(dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL));
    if (!library)
        return false; // nor could Qt's Wayland plugin load
    using Connect = void* (*)(const char*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(dlsym(library.get(), "wl_display_connect"));
    const auto disconnect =
        reinterpret_cast<Disconnect>(dlsym(library.get(), "wl_display_disconnect"));
    if (connect == nullptr || disconnect == nullptr)
        return false;
    const std::unique_ptr<void, Disconnect> display(connect(nullptr), disconnect);
    return display != nullptr;
}

// The compositor that libwayland-client finds as Qt's plugin will: WAYLAND_DISPLAY, a name in
// XDG_RUNTIME_DIR or a path, or "wayland-0".
bool waylandAnswers() {
    // A socket handed down by a compositor: Qt takes it over, and a check would use it up.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return true;
    // A name is found in the runtime directory; without one the library would fail as well, but
    // it says so on standard error beside the program's own line.
    if (!waylandDisplayName().starts_with('/') && !environment("XDG_RUNTIME_DIR").starts_with('/'))
        return false;
    return waylandConnects();
}

} // namespace

void DisplayCheck::Disconnect::operator()(xcb_connection_t* connection) const {
    xcb_disconnect(connection);
}

// Kept open on success: see release().
bool DisplayCheck::x11Answers(const std::string& display) {
    if (display.empty())
        return false;
    // A failed connection is an object to release too.
    connection_.reset(xcb_connect(display.c_str(), nullptr));
    if (!connection_ || xcb_connection_has_error(connection_.get()) != 0) {
        release();
        return false;
    }
    return true;
}

// Tries the platforms in Qt's order up to the first that answers; gives why the first failed when
// none does.
std::optional<std::string> DisplayCheck::unreachable(std::string_view platforms,
                                                     const std::string& x11Display) {
    std::optional<std::string> firstProblem;
    while (!platforms.empty()) {
        const std::string_view entry = platforms.substr(0, platforms.find(';'));
        platforms.remove_prefix(std::min(platforms.size(), entry.size() + 1));
        const std::string_view name = entry.substr(0, entry.find(':')); // before plugin options
        if (name.empty())
            continue;
        if (name == "xcb") {
            if (x11Answers(x11Display))
                return std::nullopt;
            firstProblem = firstProblem.value_or("cannot open the X display " + x11Display);
        } else if (name.starts_with("wayland")) {
            if (waylandAnswers())
                return std::nullopt;
            firstProblem = firstProblem.value_or("cannot connect to the Wayland display " +
                                                 waylandDisplayName());
        } else {
            return std::nullopt; // offscreen, VNC, framebuffers: nothing to open here, Qt's to try
        }
    }
    return firstProblem;
}

DisplayCheck::DisplayCheck(int argc, char** argv) {
    const std::string x11Display =
        optionValue(argc, argv, "display").value_or(environment("DISPLAY"));
    const bool waylandGiven = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                              !qEnvironmentVariableIsEmpty("WAYLAND_SOCKET");
    std::optional<std::string> platforms = optionValue(argc, argv, "platform");
    if (!platforms && !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        platforms = environment("QT_QPA_PLATFORM");
    if (!platforms && x11Display.empty() && waylandGiven) {
        platformForQt_ = "wayland";
        platforms = platformForQt_;
    }
    const std::optional<std::string> problem =
        unreachable(platforms.value_or(qtDefaultPlatforms()), x11Display);
    if (problem)
        problem_ = x11Display.empty() && !waylandGiven ? noDisplay : *problem;
}

} // namespace platform::desktop
