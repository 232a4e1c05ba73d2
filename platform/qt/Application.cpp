// Qt backend of platform::Application and applicationMain: the QApplication, the program's
// interface and session, activation and Quit. Leaves command-line options to Qt: the program has
// none of its own.

#include "platform/Application.h"

#include "platform/Interface.h"
#include "platform/Object.h"
#include "platform/qt/Backend.h"
#include "platform/qt/DisplayCheck.h"
#include "platform/qt/InterfaceBackend.h"
#include "platform/qt/Session.h"
#include "platform/qt/WindowSystem.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <string>

namespace platform {

namespace {

std::string programName(int argc, char** argv) {
    if (argc > 0 && argv[0] && argv[0][0] != '\0') {
        return std::filesystem::path(argv[0]).filename().string();
    }
    return "orvanta-clock";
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

// Notices and the desktop then name the program as its window does, not by its executable's
// file name; the window's title already ends with that name, so Qt adds nothing to it.
void nameProgramAfterItsWindow(Interface& interface) {
    const Interface::Impl& loaded = interface.impl();
    if (loaded.window && !loaded.root->windowTitle().isEmpty()) {
        QGuiApplication::setApplicationDisplayName(loaded.root->windowTitle());
    }
}

} // namespace

namespace qt {

ApplicationHolder::ApplicationHolder(QObject* coreApplication)
    : QObject(coreApplication), application_(std::make_unique<Application::Impl>()) {}

} // namespace qt

Application::Application(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Application::~Application() = default;

Application* Application::shared() {
    QCoreApplication* core = QCoreApplication::instance();
    if (!core) {
        return nullptr;
    }
    auto* holder = core->findChild<qt::ApplicationHolder*>(QString(), Qt::FindDirectChildrenOnly);
    if (!holder) {
        holder = new qt::ApplicationHolder(core);
    }
    return &holder->application();
}

// Where the window manager refuses to hand over the focus this only raises the window.
void Application::activateIgnoringOtherApps(bool ignoring) {
    if (!ignoring && QGuiApplication::applicationState() != Qt::ApplicationActive) {
        return;
    }
    if (QWidget* window = windowToActivate()) {
        if (qt::programPlacesWindows()) {
            window->raise();
        }
        window->activateWindow();
    }
}

// Queued, so that Quit chosen before the event loop runs still ends it.
void Application::terminate(const Object* /*sender*/) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

int applicationMain(int argc, char** argv) {
    const std::string program = programName(argc, argv);
    // Qt aborts with a core dump where it cannot reach a display.
    qt::DisplayCheck display(argc, argv);
    if (display.problem()) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), display.problem()->c_str());
        return 1;
    }
    QApplication application(argc, argv);
    display.release();
    // Owns the window, its views and the delegate until the event loop has ended.
    const std::unique_ptr<Interface> interface =
        Interface::load(std::string(Interface::mainInterfacePath));
    if (!interface) {
        std::fprintf(stderr, "%s: cannot load its interface\n", program.c_str());
        return 1;
    }
    nameProgramAfterItsWindow(*interface);
    const qt::Session session(*interface);
    if (auto* delegate = dynamic_cast<ApplicationDelegate*>(interface->delegate())) {
        delegate->applicationDidFinishLaunching(Notification{});
    }
    return QApplication::exec();
}

} // namespace platform
