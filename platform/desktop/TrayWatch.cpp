// Qt backend: watching for a system tray, on the session bus through QtDBus (the
// org.kde.StatusNotifierWatcher name and its host, asked asynchronously) and on X11 through the
// tray manager's announcement that Qt's X11 plugin receives on the root window and the end of
// that manager's window. Leaves the icon itself to Qt's QSystemTrayIcon.

#include "platform/desktop/TrayWatch.h"

#include "platform/desktop/SessionBus.h"
#include "platform/desktop/X11.h"
#include "platform/qt/WindowSystem.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSystemTrayIcon>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace platform::desktop {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString hostRegisteredSignal = QStringLiteral("StatusNotifierHostRegistered");
const QString hostUnregisteredSignal = QStringLiteral("StatusNotifierHostUnregistered");

// After a question that got no answer in D-Bus's own time, the next waits this long, so that a
// watcher that fails every question at once is not asked in a busy loop.
constexpr std::chrono::seconds askAgainPause(1);

// As Qt asks before it uses the D-Bus tray: whether a host has registered with the watcher.
QDBusMessage hostRegisteredQuestion() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    return get;
}

bool noAnswer(const QDBusError& error) {
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout;
}

// The screen that DISPLAY names, whose tray Qt's X11 icon docks in.
int defaultScreen() {
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    const int parsed = xcb_parse_display(nullptr, &host, &display, &screen);
    std::free(host);
    return parsed ? screen : 0;
}

xcb_window_t selectionOwner(xcb_connection_t* connection, xcb_atom_t selection) {
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection),
                                      nullptr),
        &std::free);
    return reply ? reply->owner : xcb_window_t{XCB_NONE};
}

// Asks for the window's DestroyNotify, the same event mask that Qt's own tray tracking sets on
// it; false where the window has already gone.
bool watchForDestruction(xcb_connection_t* connection, xcb_window_t window) {
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(connection, xcb_change_window_attributes_checked(
                                          connection, window, XCB_CW_EVENT_MASK, &mask)),
        &std::free);
    return !error;
}

} // namespace

TrayWatch::TrayWatch(std::function<void()> trayCame, std::function<void()> lastTrayWent)
    : trayCame_(std::move(trayCame)), lastTrayWent_(std::move(lastTrayWent)) {
    askAgain_.setSingleShot(true);
    askAgain_.setInterval(askAgainPause);
    connect(&askAgain_, &QTimer::timeout, this, &TrayWatch::askWhetherHostRegistered);
    const bool x11 = qtX11Connection() != nullptr;
    if (!x11 && !qt::onWayland()) {
        trayCame_();
        return;
    }
    watching_ = true;
    // Without a session bus no StatusNotifierItem host can be there: only an X11 tray can be.
    if (sessionBusConnected())
        watchSessionBus();
    if (x11)
        watchX11Screen();
}

TrayWatch::~TrayWatch() {
    stopFiltering();
}

bool TrayWatch::trayIsThere() const {
    return watching_ ? trayThere_ : QSystemTrayIcon::isSystemTrayAvailable();
}

// Once the icon is made, only a tray of Qt's chosen kind counts: the D-Bus one where a host was
// registered, else the X11 one. Until the bus has answered once, an X11 tray alone decides nothing,
// since Qt would ask the bus too.
void TrayWatch::update() {
    const bool x11Tray = trayManager_ != XCB_NONE;
    if (kind_ == Kind::undecided) {
        if (hostRegistered_) {
            kind_ = Kind::statusNotifier;
            stopFiltering();
        } else if (x11Tray && hostAnsweredOnce_) {
            kind_ = Kind::x11;
            stopWatchingSessionBus();
        } else {
            return;
        }
    }
    const bool there = kind_ == Kind::statusNotifier ? hostRegistered_ : x11Tray;
    if (there == trayThere_)
        return;
    trayThere_ = there;
    there ? trayCame_() : lastTrayWent_();
}

// The watches are set before the question, so that a host coming in between is not missed.
void TrayWatch::watchSessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    busWatched_ = true;
    hostAnsweredOnce_ = false;
    watcherName_ = std::make_unique<QDBusServiceWatcher>(watcherService, bus,
                                                         QDBusServiceWatcher::WatchForOwnerChange);
    connect(watcherName_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                watcherOwnerChanged(newOwner);
            });
    for (const QString& signal : {hostRegisteredSignal, hostUnregisteredSignal}) {
        bus.connect(watcherService, watcherPath, watcherService, signal, this,
                    SLOT(askWhetherHostRegistered()));
    }
    askWhetherHostRegistered();
}

void TrayWatch::stopWatchingSessionBus() {
    if (!busWatched_)
        return;
    busWatched_ = false;
    watcherName_.reset();
    askAgain_.stop();
    for (const QString& signal : {hostRegisteredSignal, hostUnregisteredSignal}) {
        QDBusConnection::sessionBus().disconnect(watcherService, watcherPath, watcherService,
                                                 signal, this, SLOT(askWhetherHostRegistered()));
    }
}

void TrayWatch::watcherOwnerChanged(const QString& newOwner) {
    if (newOwner.isEmpty()) {
        hostRegistered_ = false;
        update();
    } else {
        askWhetherHostRegistered();
    }
}

// One question at a time: what comes while one is out (a host that signals many times a second)
// only makes one more due, asked when the answer is in.
void TrayWatch::askWhetherHostRegistered() {
    if (!busWatched_)
        return;
    if (questionInFlight_) {
        anotherQuestionDue_ = true;
        return;
    }
    questionInFlight_ = true;
    auto* answer = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(hostRegisteredQuestion()), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, &TrayWatch::hostAnswered);
}

// A host too slow for D-Bus's time is still there: it is asked again rather than taken for gone.
void TrayWatch::hostAnswered(QDBusPendingCallWatcher* answer) {
    answer->deleteLater();
    questionInFlight_ = false;
    if (!busWatched_)
        return;
    const QDBusPendingReply<QDBusVariant> reply = *answer;
    hostAnsweredOnce_ = true;
    if (reply.isError() && noAnswer(reply.error())) {
        anotherQuestionDue_ = false;
        askAgain_.start();
    } else {
        hostRegistered_ = reply.isValid() && reply.value().variant().toBool();
    }
    if (std::exchange(anotherQuestionDue_, false))
        askWhetherHostRegistered();
    update();
}

// Qt's X11 plugin listens on the root window for trays that announce themselves ("MANAGER").
void TrayWatch::watchX11Screen() {
    xcb_connection_t* connection = qtX11Connection();
    traySelection_ = internAtom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(defaultScreen()));
    managerAtom_ = internAtom(connection, "MANAGER");
    QCoreApplication::instance()->installNativeEventFilter(this);
    filtering_ = true;
    findX11Tray();
}

// The tray is the window that owns the selection; a manager gone before it could be watched is
// no tray, and the next one announces itself.
void TrayWatch::findX11Tray() {
    if (!filtering_)
        return;
    xcb_connection_t* connection = qtX11Connection();
    trayManager_ = selectionOwner(connection, traySelection_);
    if (trayManager_ != XCB_NONE && !watchForDestruction(connection, trayManager_))
        trayManager_ = XCB_NONE;
    update();
}

void TrayWatch::stopFiltering() {
    if (QCoreApplication* core = QCoreApplication::instance(); core && filtering_) {
        core->removeNativeEventFilter(this);
        filtering_ = false;
    }
}

bool TrayWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    bool trayMayHaveChanged = false;
    switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        trayMayHaveChanged = client->type == managerAtom_ && client->format == 32 &&
                             client->data.data32[1] == traySelection_;
        break;
    }
    case XCB_DESTROY_NOTIFY:
        trayMayHaveChanged =
            trayManager_ != XCB_NONE &&
            static_cast<const xcb_destroy_notify_event_t*>(message)->window == trayManager_;
        break;
    default:
        break;
    }
    if (trayMayHaveChanged) {
        // Queued: Qt's own handling of the event comes first, and no round trip is made here.
        QMetaObject::invokeMethod(this, &TrayWatch::findX11Tray, Qt::QueuedConnection);
    }
    return false;
}

} // namespace platform::desktop
