// Qt backend of applicationMain: the checks made before Qt starts (the display, the session's
// peers, --help and --version), the QApplication, the program's interface, its place on the desktop
// and the one running copy. Leaves every other command-line option to Qt.

#include "platform/Application.h"

#include "platform/Bundle.h"
#include "platform/LoadedInterface.h"
#include "platform/Object.h"
#include "platform/desktop/ApplicationService.h"
#include "platform/desktop/CommandLine.h"
#include "platform/desktop/DesktopIntegration.h"
#include "platform/desktop/DisplayCheck.h"
#include "platform/desktop/FirstWindowWatch.h"
#include "platform/desktop/FontConfiguration.h"
#include "platform/desktop/PortalCheck.h"
#include "platform/desktop/SessionPeers.h"
#include "platform/desktop/WaitNote.h"
#include "platform/qt/Backend.h"
#include "platform/qt/LoadedInterfaceState.h"
#include "platform/qt/ProgramName.h"
#include "platform/xdg/BackgroundPortal.h"

#include <QApplication>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform {

namespace {

// Long enough for a bus that its session starts on demand at login; a hung peer holds the window
// back no longer.
constexpr std::chrono::seconds peerAnswerBound(2);

std::string programName(int argc, char** argv, const ApplicationDescription& description) {
    if (argc > 0 && argv[0] && argv[0][0] != '\0')
        return std::filesystem::path(argv[0]).filename().string();
    return std::string(description.fallbackName);
}

// A program built without a launcher name has its notices named as its window is, not by its
// executable's file name; the window's title already ends with that name, so Qt adds nothing to
// it. With a launcher name no display name is set: Qt would add it to every window title that does
// not end with it, the notices' among them.
void nameProgramAfterItsWindow(LoadedInterface& interface) {
    if (!qt::launcherName().isEmpty())
        return;
    const LoadedInterface::Impl& loaded = BackendAccess::state(interface);
    if (loaded.window && !loaded.root->windowTitle().isEmpty())
        QGuiApplication::setApplicationDisplayName(loaded.root->windowTitle());
}

// What Qt would start that the clock does not need, switched off before the QApplication
// exists; a choice the user made in the environment wins, but for the input method. Their
// figures, and what is kept though it costs, are in bench/README.md.
void switchOffUnusedToolkitParts() {
    // Each shared-memory repaint wakes the program again with a completion event.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    // Qt's own event dispatcher is the lighter one, and nothing here needs GLib's loop: the tray,
    // the screen-reader bridge and the desktop portal's request speak D-Bus through Qt.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    // No input method, whatever the desktop asks for text entry: nothing in the clock takes text.
    qputenv("QT_IM_MODULE", "none");
}

std::unique_ptr<LoadedInterface> loadMainInterface() {
    return LoadedInterface::load(std::string(LoadedInterface::mainInterfaceName));
}

// A program started with standard input, output or error closed (`2>&-`, some launchers) would
// have the next file it opens take that number, and its log lines written there: Qt's event
// descriptor, the X connection, an autostart entry. /dev/null takes each closed one first.
void fillClosedStandardDescriptors() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is the closed one; the descriptor is the process's for good.
        if (::open("/dev/null", O_RDWR) != descriptor)
            return;
    }
}

} // namespace

int applicationMain(int argc, char** argv, const ApplicationDescription& description) {
    // One malloc arena for all threads: the program's few threads sleep nearly all day, and an
    // arena of a thread's own keeps pages resident that the main heap would share.
    ::mallopt(M_ARENA_MAX, 1);
    fillClosedStandardDescriptors();
    // A log whose reader has gone (a pipe closed by `head`, a restarted journal) loses its lines
    // instead of ending the clock: a write there then fails with EPIPE, for Qt's messages too.
    std::signal(SIGPIPE, SIG_IGN);
    // The program's path is fixed now, while the running file is still in its place: an upgrade
    // may replace or move it while the clock runs.
    Bundle::mainBundle();
    const std::string program = programName(argc, argv, description);
    if (const std::optional<int> status = desktop::answerInformationOptions(argc, argv, program))
        return *status;
    // Qt's accessibility bridge, first of all, would wait for ever on a bus that takes the
    // connection and never answers, and the window with it; its session management likewise.
    desktop::SessionPeerCheck peers(peerAnswerBound);
    // Qt aborts with a core dump where it cannot reach a display. A display server that takes the
    // connection and never answers (a stopped X server) is waited for: nothing can be shown
    // without it, and one that is late at login answers in the end.
    desktop::DisplayCheck display = [&] {
        const desktop::WaitNote note(
            program + ": the display server does not answer: waiting for it\n", peerAnswerBound);
        return desktop::DisplayCheck(argc, argv);
    }();
    if (display.problem()) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), display.problem()->c_str());
        return 1;
    }
    if (const auto& platform = display.platformForQt())
        qputenv("QT_QPA_PLATFORM", platform->c_str());
    peers.leaveOutSilent(program, display.x11Connection());
    desktop::surviveSessionManagerLoss();
    // Qt's portal theme would wait for the portal's settings before the window; asked after the
    // bus, which it needs, and only where that theme is wanted.
    if (desktop::portalThemeWanted() && desktop::portalSilent(peerAnswerBound)) {
        std::fprintf(stderr,
                     "%s: the desktop portal does not answer: running without its settings\n",
                     program.c_str());
        desktop::runWithoutPortalTheme();
    }
    const QVariantMap launch = desktop::ApplicationService::launchPlatformData();
    switchOffUnusedToolkitParts();
    // Loaded while the QApplication starts, which needs no fonts, and ready when Qt first measures
    // a text. Qt's X11 and Wayland plugins take the launcher's start-up id or activation token out
    // of the environment as they start, while fontconfig would read it: with one, Qt loads it.
    std::optional<desktop::FontConfigurationLoad> fonts;
    if (launch.isEmpty())
        fonts.emplace();
    QApplication application(argc, argv);
    fonts.reset();
    if (const std::optional<int> status = desktop::refuseUnknownOptions(argc, argv, program))
        return *status;
    // Outlives the interface and the desktop integration, which it is handed to.
    Application running;
    display.release();
    // A window manager that starts at the same moment can lose the first window.
    desktop::FirstWindowWatch firstWindow(program);
    // Owns the window, its views and the delegate until the event loop has ended.
    const std::unique_ptr<LoadedInterface> interface = loadMainInterface();
    if (!interface) {
        std::fprintf(stderr, "%s: cannot load its interface\n", program.c_str());
        return 1;
    }
    nameProgramAfterItsWindow(*interface);
    xdg::setAutostartReason(std::string(description.autostartReason));
    // Not const: Qt calls its event filter, which changes it.
    desktop::DesktopIntegration integration(*interface, running, description);
    // One running copy per program: a second start brings the first one forward and ends.
    const LoadedInterface::Impl& loaded = BackendAccess::state(*interface);
    const desktop::ApplicationService service(QGuiApplication::desktopFileName(),
                                              loaded.window ? loaded.root.get() : nullptr, launch);
    if (service.handedToRunningCopy())
        return 0;
    if (auto* delegate = dynamic_cast<ApplicationDelegate*>(interface->delegate()))
        delegate->applicationDidFinishLaunching(Notification{});
    return QApplication::exec();
}

} // namespace platform
