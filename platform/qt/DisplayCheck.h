#pragma once

// Whether the program can reach a display, told before Qt starts: Qt aborts with a core dump where
// it cannot.

#include <memory>
#include <optional>
#include <string>

struct xcb_connection_t;

namespace platform::qt {

class DisplayCheck {
public:
    // Checks the display that Qt is about to use; an X display is opened to see that it answers.
    DisplayCheck(int argc, char** argv);

    // Why the program cannot reach a display, as one line for standard error; nothing when it
    // can, or when Qt would try a window system that this cannot check cheaply and may fall back
    // from.
    const std::optional<std::string>& problem() const { return problem_; }

    // Closes the X connection the check opened. Call it once Qt has its own connection: an X
    // server whose last client leaves resets itself, which would hold Qt's start back.
    void release() { connection_.reset(); }

private:
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const;
    };

    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    std::optional<std::string> problem_;
};

} // namespace platform::qt
