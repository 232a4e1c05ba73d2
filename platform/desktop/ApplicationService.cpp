// Qt backend: the program's well-known session-bus name and org.freedesktop.Application's
// Activate on it, through QtDBus. Leaves Open and ActivateAction out: the program opens no files
// and offers no actions to launchers.

#include "platform/desktop/ApplicationService.h"

#include "platform/desktop/SessionBus.h"
#include "platform/desktop/StartupNotification.h"
#include "platform/qt/WindowSystem.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QWidget>

#include <algorithm>

namespace platform::desktop {

namespace {

const QString applicationInterface = QStringLiteral("org.freedesktop.Application");
const QString activationTokenKey = QStringLiteral("activation-token");
const QString startupIdKey = QStringLiteral("desktop-startup-id");

// A running copy that does not answer in this time, all attempts together, is taken to be hung.
constexpr int activationTimeoutMs = 5000;

// Bus names are dot-separated elements of letters, digits, '_' and '-', none starting with a
// digit; the launcher id is one by the desktop-entry rules, but is checked before it is used.
bool isBusName(const QString& name) {
    if (name.size() > 255 || !name.contains(u'.'))
        return false;
    for (const QStringView element : QStringView(name).split(u'.')) {
        if (element.isEmpty() || element.front().isDigit())
            return false;
        for (const QChar c : element)
            if (c.unicode() > 0x7f || !(c.isLetterOrNumber() || c == u'_' || c == u'-'))
                return false;
    }
    return true;
}

// The object path that org.freedesktop.Application names for a bus name:
// org.orvanta.Clock2016 is served at /org/orvanta/Clock2016.
QString objectPathFor(const QString& name) {
    QString path = u'/' + name;
    path.replace(u'.', u'/').replace(u'-', u'_');
    return path;
}

// Exports the freedesktop Application interface of the service that owns it.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationAdaptor(ApplicationService& service)
        : QDBusAbstractAdaptor(&service), service_(service) {}

public Q_SLOTS:
    // The method's name is the interface's own.
    void Activate(const QVariantMap& platformData) { service_.activate(platformData); }

private:
    ApplicationService& service_;
};

} // namespace

QVariantMap ApplicationService::launchPlatformData() {
    QVariantMap data;
    if (const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN"); !token.isEmpty())
        data.insert(activationTokenKey, token);
    if (const QString id = qEnvironmentVariable("DESKTOP_STARTUP_ID"); !id.isEmpty())
        data.insert(startupIdKey, id);
    return data;
}

ApplicationService::ApplicationService(const QString& applicationId, QWidget* window,
                                       const QVariantMap& launch)
    : name_(applicationId), path_(objectPathFor(applicationId)), window_(window) {
    if (!isBusName(name_) || !sessionBusConnected())
        return;
    new ApplicationAdaptor(*this);
    // A name that has just been released (the running copy quitting) is tried once more, within
    // the same wait: a hung copy holds this start back once, not once an attempt.
    const QDeadlineTimer deadline(activationTimeoutMs);
    for (int attempt = 0; attempt < 2 && !owned_ && !handedOver_ && !deadline.hasExpired();
         ++attempt) {
        owned_ = claimName();
        handedOver_ = !owned_ && activateRunningCopy(launch, deadline);
    }
}

ApplicationService::~ApplicationService() {
    if (owned_) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(path_);
        // Not waited for: a bus that stopped answering would hold Quit for D-Bus's 25 s, and the
        // bus releases the name anyway once the connection closes at exit.
        bus.interface()->asyncCall(QStringLiteral("ReleaseName"), name_);
    }
}

// The object is there before the name, so an activation that follows the name finds it.
bool ApplicationService::claimName() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(path_, this))
        return false;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(name_, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return true;
    bus.unregisterObject(path_);
    return false;
}

bool ApplicationService::activateRunningCopy(const QVariantMap& launch,
                                             const QDeadlineTimer& deadline) {
    QDBusMessage call = QDBusMessage::createMethodCall(name_, path_, applicationInterface,
                                                       QStringLiteral("Activate"));
    call << launch;
    // At least a millisecond: no timeout at all would mean QtDBus's default of 25 s.
    const int timeoutMs = static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, timeoutMs);
    return answer.type() == QDBusMessage::ReplyMessage;
}

void ApplicationService::activate(const QVariantMap& platformData) {
    QWidget* window = window_;
    if (!window)
        return;
    // Qt's Wayland plugin hands the compositor this token with the next activation request.
    if (const QString token = platformData.value(activationTokenKey).toString();
        !token.isEmpty() && !qt::programPlacesWindows())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    // The window, which may not have been shown or filled in yet under an open notice, comes
    // once it is answered, as at launch.
    finishStartup(qt::bringForward(*window), platformData.value(startupIdKey).toString());
}

} // namespace platform::desktop

#include "ApplicationService.moc"
