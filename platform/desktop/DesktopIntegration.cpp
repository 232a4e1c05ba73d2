// Qt backend of the desktop session: Quit (Ctrl+Q, the window's context menu, the tray menu), the
// tray icon, the window's close button, and the session manager asked never to restart the
// program. Leaves saving state on logout out: the program has none to save.

#include "platform/desktop/DesktopIntegration.h"

#include "platform/Application.h"
#include "platform/desktop/KeyboardMenu.h"
#include "platform/desktop/TrayWatch.h"
#include "platform/qt/LoadedInterfaceState.h"
#include "platform/qt/ProgramName.h"
#include "platform/qt/WindowSystem.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QResource>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimer>

#include <chrono>
#include <malloc.h>
#include <string_view>

namespace platform::desktop {

namespace {

// The id of the program's installed launcher (org.orvanta.Clock2016), embedded in the program;
// empty for programs built without one.
QString launcherId() {
    QFile idFile(QStringLiteral(":/bundle/desktop-file-name"));
    return idFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(idFile.readAll()).trimmed()
                                            : QString();
}

// The program's own icon, the same pictures its installed launcher shows, carried in the program
// as bare pixels so that no icon theme is searched and no image decoder is needed; empty for a
// program built without them.
QIcon programIcon() {
    QIcon embedded;
    const QDir pictures(QStringLiteral(":/bundle/icons"));
    for (const QString& size : pictures.entryList(QDir::Dirs)) {
        const QResource pixels(pictures.filePath(size + QStringLiteral("/icon.rgba")));
        const int side = size.section(QLatin1Char('x'), 0, 0).toInt();
        if (pixels.compressionAlgorithm() != QResource::NoCompression ||
            pixels.size() != qint64{side} * side * 4)
            continue;
        // Read in place: the pixmap takes a copy.
        embedded.addPixmap(
            QPixmap::fromImage(QImage(pixels.data(), side, side, QImage::Format_RGBA8888)));
    }
    return embedded;
}

// The program decides its start at login through its autostart entry alone, so a session manager
// must not bring it back with the last session (Qt asks for a restart if running unless asked
// otherwise). Qt sends the hint with each save, after the one of these requests that the save type
// calls for.
void askNeverToBeRestarted(QObject& session) {
    const auto restartNever = [](QSessionManager& manager) {
        manager.setRestartHint(QSessionManager::RestartNever);
    };
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &session, restartNever,
                     Qt::DirectConnection);
    QObject::connect(qApp, &QGuiApplication::saveStateRequest, &session, restartNever,
                     Qt::DirectConnection);
}

// The desktop's Quit keys; Ctrl+Q where the platform theme names none (as Qt's offscreen and
// Windows-style key schemes do).
QList<QKeySequence> quitShortcuts() {
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (keys.isEmpty())
        keys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    return keys;
}

} // namespace

DesktopIntegration::DesktopIntegration(LoadedInterface& interface, Application& application,
                                       const ApplicationDescription& description)
    : application_(application), description_(description),
      window_(BackendAccess::state(interface).window ? BackendAccess::state(interface).root.get()
                                                     : nullptr),
      quit_(new QAction(QObject::tr("Quit"), this)), launcherId_(launcherId()) {
    quit_->setObjectName(QStringLiteral("quit"));
    quit_->setShortcuts(quitShortcuts());
    quit_->setMenuRole(QAction::QuitRole);
    QObject::connect(quit_, &QAction::triggered, this, [this] { application_.terminate(nullptr); });

    // The window's close button hides it; what ends the program is decided in windowClosed().
    qApp->setQuitOnLastWindowClosed(false);
    askNeverToBeRestarted(*this);
    // Docks and Wayland compositors match the windows to the launcher by this id.
    if (!launcherId_.isEmpty())
        QGuiApplication::setDesktopFileName(launcherId_);
    addQuitToWindow();
    // The icons and the tray are not needed to bring the window up, so they wait until it has
    // been painted (at the latest a second).
    commands_ = BackendAccess::state(interface).commands;
    if (window_)
        QTimer::singleShot(std::chrono::seconds(1), this, [this] { finishLaunch(); });
    else
        finishLaunch();
}

void DesktopIntegration::finishLaunch() {
    if (launchFinished_)
        return;
    launchFinished_ = true;
    QApplication::setWindowIcon(programIcon());
    trayWatch_ = std::make_unique<TrayWatch>([this] { trayCame(); }, [this] { lastTrayWent(); });
    // What the launch held for a while (the font configuration's parse, the interface's build,
    // the first questions on the bus) is free by now: its pages go back to the system rather than
    // stay resident all day.
    ::malloc_trim(0);
}

DesktopIntegration::~DesktopIntegration() = default;

void DesktopIntegration::addQuitToWindow() {
    if (!window_)
        return;
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    window_->addAction(separator);
    window_->addAction(quit_);
    window_->setContextMenuPolicy(Qt::ActionsContextMenu);
    addContextMenuShortcut(*window_);
    window_->installEventFilter(this);
}

// Made once, when the first tray comes (or where none can be watched for): Qt docks the icon
// again by itself in a tray that comes back.
void DesktopIntegration::trayCame() {
    if (!trayIcon_)
        createTrayIcon(commands_);
}

// With the window closed the icon was the only way back to the clock: the window comes back,
// beside an open notice too, since once that is answered nothing else would lead back to it.
void DesktopIntegration::lastTrayWent() {
    if (window_ && !window_->isVisible())
        qt::showInFront(*window_);
}

void DesktopIntegration::createTrayIcon(const QList<QAction*>& commands) {
    trayMenu_ = std::make_unique<QMenu>();
    QObject::connect(trayMenu_->addAction(qt::fromUtf8(description_.showWindowCommand)),
                     &QAction::triggered, this, [this] { showWindow(); });
    trayMenu_->addSeparator();
    trayMenu_->addActions(commands);
    if (!commands.isEmpty())
        trayMenu_->addSeparator();
    trayMenu_->addAction(quit_);

    // The tray item's title is Qt's application name: the launcher's name rather than the file's.
    // Set only now, once the windows exist: Qt's X11 plugin takes their WM_CLASS, by which
    // launchers match them, from that name when it makes the first one.
    if (const QString name = qt::launcherName(); !name.isEmpty())
        QCoreApplication::setApplicationName(name);
    trayIcon_ = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
    trayIcon_->setToolTip(window_ ? window_->windowTitle()
                                  : QGuiApplication::applicationDisplayName());
    trayIcon_->setContextMenu(trayMenu_.get());
    QObject::connect(trayIcon_.get(), &QSystemTrayIcon::activated, this,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger)
                             showWindow();
                     });
    trayIcon_->show();
}

void DesktopIntegration::showWindow() {
    if (window_)
        qt::bringForward(*window_);
}

bool DesktopIntegration::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close && event->isAccepted())
        windowClosed();
    // Queued, so that the first picture is on screen before the rest of the launch.
    if (watched == window_ && event->type() == QEvent::Paint && !launchFinished_)
        QMetaObject::invokeMethod(this, &DesktopIntegration::finishLaunch, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

// Without a tray nothing would be left on screen to quit the program from, so closing the window
// ends it. The watch knows without asking: Qt's own question would wait for a slow tray host.
void DesktopIntegration::windowClosed() {
    finishLaunch();
    if (!trayIcon_ || !trayWatch_->trayIsThere())
        application_.terminate(nullptr);
}

} // namespace platform::desktop
