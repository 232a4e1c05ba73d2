// Qt backend of platform::Application and applicationMain: the QApplication, the program's
// interface and session, activation and Quit. Leaves command-line options to Qt, but --help and
// --version, which are answered first.

#include "platform/Application.h"

#include "platform/Bundle.h"
#include "platform/Interface.h"
#include "platform/Object.h"
#include "platform/qt/ApplicationService.h"
#include "platform/qt/Backend.h"
#include "platform/qt/CommandLine.h"
#include "platform/qt/DisplayCheck.h"
#include "platform/qt/FirstWindowWatch.h"
#include "platform/qt/InterfaceBackend.h"
#include "platform/qt/ProgramName.h"
#include "platform/qt/PortalAnswerWait.h"
#include "platform/qt/Session.h"
#include "platform/qt/SessionBusCheck.h"
#include "platform/qt/WindowSystem.h"
#include "platform/xdg/BackgroundPortal.h"

#include <QApplication>
#include <QEvent>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace platform {

namespace {

// Long enough for a bus that its session starts on demand at login; a hung one holds the window
// back no longer.
constexpr std::chrono::seconds sessionBusAnswerBound(2);

std::string programName(int argc, char** argv, const ApplicationDescription& description) {
    if (argc > 0 && argv[0] && argv[0][0] != '\0') {
        return std::filesystem::path(argv[0]).filename().string();
    }
    return std::string(description.fallbackName);
}

void activate(QWidget& window) {
    if (qt::programPlacesWindows()) {
        window.raise();
    }
    window.activateWindow();
}

QWidget* windowToActivate() {
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowType() == Qt::Window) {
            return widget;
        }
    }
    return nullptr;
}

// A program built without a launcher name has its notices named as its window is, not by its
// executable's file name; the window's title already ends with that name, so Qt adds nothing to
// it. With a launcher name no display name is set: Qt would add it to every window title that does
// not end with it, the notices' among them.
void nameProgramAfterItsWindow(Interface& interface) {
    if (!qt::launcherName().isEmpty()) {
        return;
    }
    const Interface::Impl& loaded = BackendAccess::state(interface);
    if (loaded.window && !loaded.root->windowTitle().isEmpty()) {
        QGuiApplication::setApplicationDisplayName(loaded.root->windowTitle());
    }
}

// What Qt would start that the clock does not need, switched off before the QApplication
// exists; a choice the user made in the environment wins, but for the input method. Their
// figures, and what is kept though it costs, are in bench/README.md.
void switchOffUnusedToolkitParts() {
    // Each shared-memory repaint wakes the program again with a completion event.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
    // Qt's own event dispatcher is the lighter one, and nothing here needs GLib's loop: the tray
    // and the screen-reader bridge speak D-Bus through Qt.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
    // No input method, whatever the desktop asks for text entry: nothing in the clock takes text.
    qputenv("QT_IM_MODULE", "none");
}

std::unique_ptr<Interface> loadMainInterface() {
    return Interface::load(std::string(Interface::mainInterfaceName));
}

} // namespace

namespace {
// The instance made last of those alive; applicationMain's own while its event loop runs.
Application* sharedApplication = nullptr;
} // namespace

Application::Application()
    : impl_(std::make_unique<Impl>()), previous_(std::exchange(sharedApplication, this)) {
    qt::installPortalAnswerWait();
}

Application::~Application() {
    sharedApplication = previous_;
}

Application* Application::shared() {
    return sharedApplication;
}

// Where the window manager refuses to hand over the focus this only raises the window.
void Application::activateIgnoringOtherApps(bool ignoring) {
    if (!ignoring && QGuiApplication::applicationState() != Qt::ApplicationActive) {
        return;
    }
    if (QWidget* window = windowToActivate()) {
        activate(*window);
    } else if (ignoring) {
        impl_->pendingActivation.activateFirstShownWindow();
    }
}

namespace qt {

void PendingActivation::activateFirstShownWindow() {
    if (!std::exchange(waiting_, true)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
}

bool PendingActivation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->windowType() == Qt::Window) {
            QCoreApplication::instance()->removeEventFilter(this);
            waiting_ = false;
            activate(*widget);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qt

// Queued, so that Quit chosen before the event loop runs still ends it.
void Application::terminate(const Object* /*sender*/) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

int applicationMain(int argc, char** argv, const ApplicationDescription& description) {
    // A log whose reader has gone (a pipe closed by `head`, a restarted journal) loses its lines
    // instead of ending the clock: a write there then fails with EPIPE, for Qt's messages too.
    std::signal(SIGPIPE, SIG_IGN);
    // The program's path is fixed now, while the running file is still in its place: an upgrade
    // may replace or move it while the clock runs.
    Bundle::mainBundle();
    const std::string program = programName(argc, argv, description);
    if (const std::optional<int> status = qt::answerInformationOptions(argc, argv, program)) {
        return *status;
    }
    // Qt aborts with a core dump where it cannot reach a display.
    qt::DisplayCheck display(argc, argv);
    if (display.problem()) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), display.problem()->c_str());
        return 1;
    }
    if (const auto& platform = display.platformForQt()) {
        qputenv("QT_QPA_PLATFORM", platform->c_str());
    }
    // Qt's accessibility bridge, first of all, would wait for ever on a bus that takes the
    // connection and never answers, and the window with it.
    if (qt::sessionBusSilent(qt::sessionBusAddress(), sessionBusAnswerBound)) {
        std::fprintf(stderr, "%s: the session bus does not answer: running without it\n",
                     program.c_str());
        qt::runWithoutSessionBus();
    }
    const QVariantMap launch = qt::ApplicationService::launchPlatformData();
    switchOffUnusedToolkitParts();
    QApplication application(argc, argv);
    // Outlives the interface and the session, which it is handed to.
    Application running;
    display.release();
    // A window manager that starts at the same moment can lose the first window.
    qt::FirstWindowWatch firstWindow(program);
    // Owns the window, its views and the delegate until the event loop has ended.
    const std::unique_ptr<Interface> interface = loadMainInterface();
    if (!interface) {
        std::fprintf(stderr, "%s: cannot load its interface\n", program.c_str());
        return 1;
    }
    nameProgramAfterItsWindow(*interface);
    xdg::setAutostartReason(std::string(description.autostartReason));
    // Not const: Qt calls its event filter, which changes it.
    qt::Session session(*interface, running, description);
    // One running copy per program: a second start brings the first one forward and ends.
    const Interface::Impl& loaded = BackendAccess::state(*interface);
    const qt::ApplicationService service(QGuiApplication::desktopFileName(),
                                         loaded.window ? loaded.root.get() : nullptr, launch);
    if (service.handedToRunningCopy()) {
        return 0;
    }
    if (auto* delegate = dynamic_cast<ApplicationDelegate*>(interface->delegate())) {
        delegate->applicationDidFinishLaunching(Notification{});
    }
    return QApplication::exec();
}

} // namespace platform
