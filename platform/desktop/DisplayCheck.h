#pragma once

// Whether the program can reach a display, checked before Qt starts: Qt aborts with a core dump
// where it cannot.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct xcb_connection_t;

namespace platform::desktop {

class DisplayCheck {
public:
    // Checks the displays that Qt is about to try, in its order, up to the first that answers: an
    // X display is opened, a Wayland compositor is connected to.
    DisplayCheck(int argc, char** argv);

    // Why the program cannot reach a display, as one line for standard error; nothing when it
    // can, or when Qt would try a platform that this cannot check (offscreen, VNC, a framebuffer).
    const std::optional<std::string>& problem() const { return problem_; }

    // The platform to name to Qt where its own default would miss the only display there is: a
    // Wayland compositor without an X display, which Qt tries only in a session that says Wayland.
    const std::optional<std::string>& platformForQt() const { return platformForQt_; }

    // The X connection the check opened, for more questions before Qt starts; null where Qt will
    // not use X.
    xcb_connection_t* x11Connection() const { return connection_.get(); }

    // Closes the X connection the check opened. Call it once Qt has its own connection: an X
    // server whose last client leaves resets itself, which would hold Qt's start back.
    void release() { connection_.reset(); }

private:
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const;
    };

    bool x11Answers(const std::string& display);
    std::optional<std::string> unreachable(std::string_view platforms,
                                           const std::string& x11Display);

    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    std::optional<std::string> problem_;
    std::optional<std::string> platformForQt_;
};

} // namespace platform::desktop
