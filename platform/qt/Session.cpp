// Qt backend of the desktop session: Quit (Ctrl+Q, the window's context menu, the tray menu), the
// tray icon and the window's close button. Leaves session management (saving state on logout)
// out: the clock has no state to save.

#include "platform/qt/Session.h"

#include "platform/Application.h"
#include "platform/qt/InterfaceBackend.h"
#include "platform/qt/KeyboardMenu.h"
#include "platform/qt/TrayWatch.h"
#include "platform/qt/WindowSystem.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include <chrono>
#include <string_view>

namespace platform::qt {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The id of the program's installed launcher (org.orvanta.Clock2016), embedded in the program;
// empty for programs built without one.
QString launcherId() {
    QFile idFile(QStringLiteral(":/bundle/desktop-file-name"));
    return idFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(idFile.readAll()).trimmed()
                                            : QString();
}

// The program's own icon, the same pictures its installed launcher shows, carried in the program
// so that no icon theme is searched; empty for a program built without them. Read as PNG with
// format detection off, which would load every image-format plugin only to ask each about a PNG.
QIcon programIcon() {
    QIcon embedded;
    const QDir pictures(QStringLiteral(":/bundle/icons"));
    for (const QString& size : pictures.entryList(QDir::Dirs)) {
        QImageReader reader(pictures.filePath(size + QStringLiteral("/icon.png")), "png");
        reader.setAutoDetectImageFormat(false);
        QImage picture;
        if (reader.read(&picture)) {
            embedded.addPixmap(QPixmap::fromImage(std::move(picture)));
        }
    }
    return embedded;
}

// The desktop's Quit keys; Ctrl+Q where the platform theme names none (as Qt's offscreen and
// Windows-style key schemes do).
QList<QKeySequence> quitShortcuts() {
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (keys.isEmpty()) {
        keys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    }
    return keys;
}

} // namespace

Session::Session(Interface& interface, Application& application,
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
    // Docks and Wayland compositors match the windows to the launcher by this id.
    if (!launcherId_.isEmpty()) {
        QGuiApplication::setDesktopFileName(launcherId_);
    }
    addQuitToWindow();
    // The icons and the tray are not needed to bring the window up, so they wait until it has
    // been painted (at the latest a second).
    commands_ = BackendAccess::state(interface).commands;
    if (window_) {
        QTimer::singleShot(std::chrono::seconds(1), this, [this] { finishLaunch(); });
    } else {
        finishLaunch();
    }
}

void Session::finishLaunch() {
    if (launchFinished_) {
        return;
    }
    launchFinished_ = true;
    QApplication::setWindowIcon(programIcon());
    trayWatch_ = std::make_unique<TrayWatch>([this] { createTrayIcon(commands_); });
}

Session::~Session() = default;

void Session::addQuitToWindow() {
    if (!window_) {
        return;
    }
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    window_->addAction(separator);
    window_->addAction(quit_);
    window_->setContextMenuPolicy(Qt::ActionsContextMenu);
    addContextMenuShortcut(*window_);
    window_->installEventFilter(this);
}

// Made once a tray is there, or where none can be watched for; then on X11 shown even while no
// tray is there: Qt embeds the icon as soon as a tray appears. On Wayland only a StatusNotifierItem
// host that is there now can show it, and showing it without one only makes Qt print a warning.
void Session::createTrayIcon(const QList<QAction*>& commands) {
    trayMenu_ = std::make_unique<QMenu>();
    QObject::connect(trayMenu_->addAction(fromUtf8(description_.showWindowCommand)),
                     &QAction::triggered, this, [this] { showWindow(); });
    trayMenu_->addSeparator();
    trayMenu_->addActions(commands);
    if (!commands.isEmpty()) {
        trayMenu_->addSeparator();
    }
    trayMenu_->addAction(quit_);

    trayIcon_ = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
    trayIcon_->setToolTip(window_ ? window_->windowTitle()
                                  : QGuiApplication::applicationDisplayName());
    trayIcon_->setContextMenu(trayMenu_.get());
    QObject::connect(trayIcon_.get(), &QSystemTrayIcon::activated, this,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) {
                             showWindow();
                         }
                     });
    if (QSystemTrayIcon::isSystemTrayAvailable() ||
        !QGuiApplication::platformName().startsWith(u"wayland")) {
        trayIcon_->show();
    }
}

void Session::showWindow() {
    if (window_) {
        window_->show();
        if (programPlacesWindows()) {
            window_->raise();
        }
        window_->activateWindow();
    }
}

bool Session::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close && event->isAccepted()) {
        windowClosed();
    }
    // Queued, so that the first picture is on screen before the rest of the launch.
    if (watched == window_ && event->type() == QEvent::Paint && !launchFinished_) {
        QMetaObject::invokeMethod(this, &Session::finishLaunch, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

// Availability is asked anew: a tray may have started or gone since launch. Without one nothing
// would be left on screen to quit the program from, so closing the window ends it.
void Session::windowClosed() {
    finishLaunch();
    if (!trayIcon_ || !QSystemTrayIcon::isSystemTrayAvailable()) {
        application_.terminate(nullptr);
    }
}

} // namespace platform::qt
