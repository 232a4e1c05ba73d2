#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct BackendAccess;
class Object;

// What the platform shows of the program beside its interface file and bundle.
struct ApplicationDescription {
    // The name in messages where the command line gives none.
    std::string_view fallbackName;
    // The tray menu's command that brings the window back.
    std::string_view showWindowCommand;
    // Why the program asks to start at login, where the desktop asks the user (in a sandbox).
    std::string_view autostartReason;
};

// Creates the application from the unchanged arguments (toolkit options such as
// "-platform offscreen" keep working), loads the program's interface file, calls the delegate's
// applicationDidFinishLaunching once, runs the event loop until Quit and returns the exit status.
// Without a display it prints one line on standard error and returns 1. --help and --version
// print the program's usage or version and licence, read from its bundle, and return 0 at once.
// The description is read until it returns.
int applicationMain(int argc, char** argv, const ApplicationDescription& description);

// The running application: the shared object that the delegate activates. applicationMain makes
// it once the toolkit's application object exists and owns it until its event loop has ended;
// tests that run the platform without applicationMain make their own. Instances nest: shared()
// returns the one made last while it lives.
class Application {
public:
    // None while no instance lives.
    static Application* shared();
    void activateIgnoringOtherApps(bool ignoring);
    void terminate(const Object* sender);

    struct Impl;
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

private:
    // Reached by the backend alone, through its own BackendAccess.
    friend struct BackendAccess;
    std::unique_ptr<Impl> impl_;
    Application* previous_;
};

} // namespace platform
