// Qt backend: the display check made before the QApplication exists, reading the platform choice
// as Qt does and opening the X display once with libxcb, which Qt's X11 plugin uses anyway.
// Leaves Wayland compositors to Qt: a Wayland choice may fall back to X11 where one fails.

#include "platform/qt/DisplayCheck.h"

#include <QByteArray>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <memory>
#include <string_view>

namespace platform::qt {

namespace {

// The value after the last "-name" or "--name" argument, as Qt reads its own options.
std::optional<std::string> optionValue(int argc, char** argv, std::string_view name) {
    std::optional<std::string> value;
    for (int index = 1; index + 1 < argc; ++index) {
        std::string_view argument = argv[index];
        if (argument.starts_with("--")) {
            argument.remove_prefix(1);
        }
        if (argument.starts_with('-') && argument.substr(1) == name) {
            value = argv[++index];
        }
    }
    return value;
}

std::string environment(const char* name) {
    return qgetenv(name).toStdString();
}

// The platforms Qt tries, in its order: "-platform", else QT_QPA_PLATFORM, else its default, which
// on Linux is X11 unless a Wayland session puts Wayland first (outside GNOME, where Qt keeps X11).
std::string platformsToTry(int argc, char** argv) {
    if (std::optional<std::string> chosen = optionValue(argc, argv, "platform")) {
        return *chosen;
    }
    if (std::string chosen = environment("QT_QPA_PLATFORM"); !chosen.empty()) {
        return chosen;
    }
    const QByteArray desktops =
        (qgetenv("XDG_CURRENT_DESKTOP") + ':' + qgetenv("XDG_SESSION_DESKTOP")).toLower();
    if (environment("XDG_SESSION_TYPE") == "wayland" && !desktops.contains("gnome")) {
        return "wayland;xcb";
    }
    return "xcb";
}

// X11 alone, perhaps with plugin options ("xcb:option"): nothing to fall back to.
bool onlyX11(std::string_view platforms) {
    return platforms.find(';') == std::string_view::npos &&
           platforms.substr(0, platforms.find(':')) == "xcb";
}

} // namespace

void DisplayCheck::Disconnect::operator()(xcb_connection_t* connection) const {
    xcb_disconnect(connection);
}

DisplayCheck::DisplayCheck(int argc, char** argv) {
    const bool x11Only = onlyX11(platformsToTry(argc, argv));
    const bool platformChosen =
        optionValue(argc, argv, "platform").has_value() || !environment("QT_QPA_PLATFORM").empty();
    const std::string x11Display =
        optionValue(argc, argv, "display").value_or(environment("DISPLAY"));
    if (x11Display.empty() &&
        (x11Only || (!platformChosen && environment("WAYLAND_DISPLAY").empty()))) {
        problem_ = "cannot open a display: set DISPLAY or WAYLAND_DISPLAY";
        return;
    }
    if (!x11Only) {
        return;
    }
    // A failed connection is an object to release too.
    connection_.reset(xcb_connect(x11Display.c_str(), nullptr));
    if (!connection_ || xcb_connection_has_error(connection_.get()) != 0) {
        problem_ = "cannot open the X display " + x11Display;
        release();
    }
}

} // namespace platform::qt
