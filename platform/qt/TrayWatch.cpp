// Qt backend: watching for a system tray, on the session bus through QtDBus (the
// org.kde.StatusNotifierWatcher name and its host) and on X11 through the tray manager's
// announcement that Qt's X11 plugin receives on the root window. Leaves the icon itself to Qt's
// QSystemTrayIcon.

#include "platform/qt/TrayWatch.h"

#include "platform/qt/SessionBus.h"
#include "platform/qt/X11.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace platform::qt {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString hostRegisteredSignal = QStringLiteral("StatusNotifierHostRegistered");

// A tray host that does not answer in this time is taken to be missing.
constexpr int hostQuestionTimeoutMs = 2000;

// As Qt asks before it uses the D-Bus tray: the watcher is there and a host has registered with
// it.
bool statusNotifierHostRegistered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.interface()->isServiceRegistered(watcherService)) {
        return false;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, hostQuestionTimeoutMs);
    return reply.isValid() && reply.value().variant().toBool();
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

bool selectionOwned(xcb_connection_t* connection, xcb_atom_t selection) {
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection),
                                      nullptr),
        &std::free);
    return reply && reply->owner != XCB_NONE;
}

} // namespace

TrayWatch::TrayWatch(std::function<void()> trayIsThere) : trayIsThere_(std::move(trayIsThere)) {
    const bool x11 = qtX11Connection() != nullptr;
    const bool wayland = QGuiApplication::platformName().startsWith(u"wayland");
    if ((!x11 && !wayland) || !sessionBusConnected()) {
        trayCame();
        return;
    }
    watchSessionBus();
    if (x11 && trayIsThere_) {
        watchX11Screen();
    }
}

TrayWatch::~TrayWatch() {
    stopFiltering();
}

void TrayWatch::stopFiltering() {
    if (QCoreApplication* core = QCoreApplication::instance(); core && filtering_) {
        core->removeNativeEventFilter(this);
        filtering_ = false;
    }
}

// The watches are set before the question, so that a host coming in between is not missed.
void TrayWatch::watchSessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    watcherName_ = std::make_unique<QDBusServiceWatcher>(watcherService, bus,
                                                         QDBusServiceWatcher::WatchForRegistration);
    connect(watcherName_.get(), &QDBusServiceWatcher::serviceRegistered, this,
            &TrayWatch::hostMayHaveCome);
    bus.connect(watcherService, watcherPath, watcherService, hostRegisteredSignal, this,
                SLOT(hostMayHaveCome()));
    hostMayHaveCome();
}

// Qt's X11 plugin listens on the root window for trays that announce themselves ("MANAGER").
void TrayWatch::watchX11Screen() {
    xcb_connection_t* connection = qtX11Connection();
    traySelection_ = internAtom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(defaultScreen()));
    managerAtom_ = internAtom(connection, "MANAGER");
    QCoreApplication::instance()->installNativeEventFilter(this);
    filtering_ = true;
    if (selectionOwned(connection, traySelection_)) {
        trayCame();
    }
}

bool TrayWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
    if (eventType != "xcb_generic_event_t" || !trayIsThere_) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->type == managerAtom_ && client->format == 32 &&
            client->data.data32[1] == traySelection_) {
            // Queued: Qt's own handling of the announcement comes first.
            QMetaObject::invokeMethod(this, &TrayWatch::trayCame, Qt::QueuedConnection);
        }
    }
    return false;
}

void TrayWatch::hostMayHaveCome() {
    if (trayIsThere_ && statusNotifierHostRegistered()) {
        trayCame();
    }
}

// Once only: the watches stay quiet from here on.
void TrayWatch::trayCame() {
    if (!trayIsThere_) {
        return;
    }
    const std::function<void()> call = std::exchange(trayIsThere_, nullptr);
    if (watcherName_) {
        watcherName_->disconnect(this);
        QDBusConnection::sessionBus().disconnect(watcherService, watcherPath, watcherService,
                                                 hostRegisteredSignal, this,
                                                 SLOT(hostMayHaveCome()));
    }
    stopFiltering();
    call();
}

} // namespace platform::qt
