// Qt backend: the desktop portal's Background request on Qt's session-bus connection, answered
// through the Request object's Response signal or ended by the portal leaving the bus, and its
// wait, a bounded nested event loop that takes no user input and holds the ticks. Leaves out a
// busy pointer.
#include "platform/qt/BackgroundRequest.h"

#include "platform/Application.h"
#include "platform/qt/Backend.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <optional>
#include <utility>

namespace platform::qt {
namespace {

const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// The errors by which a portal refuses at once, as it does for a sandbox the desktop lets not
// run in the background: a no, not a silence.
bool isRefusal(const QDBusError& error) {
    return error.type() == QDBusError::AccessDenied ||
           error.name() == QLatin1String("org.freedesktop.portal.Error.NotAllowed");
}

// Unguessable, as the portal asks, so that no other client can stand in for the request.
QString uniqueToken() {
    QRandomGenerator& random = *QRandomGenerator::system();
    return QStringLiteral("platform_%1%2")
        .arg(random.generate64(), 16, 16, QLatin1Char('0'))
        .arg(random.generate64(), 16, 16, QLatin1Char('0'));
}

// The handle the portal gives the request: the caller's unique name without ':' and with '_' for
// '.', then the caller's token. Known before the call, so the answer cannot come unheard.
QString requestHandle(const QDBusConnection& connection, const QString& token) {
    QString sender = connection.baseService();
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

QVariantMap requestOptions(const QString& token, bool autostart,
                           const std::vector<std::string>& commandLine, const std::string& reason) {
    QStringList words;
    for (const std::string& word : commandLine)
        words.append(QString::fromStdString(word));
    QVariantMap options{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("autostart"), autostart},
                        {QStringLiteral("commandline"), words}};
    // The reason asks to be started; turning that off needs none.
    if (autostart && !reason.empty())
        options.insert(QStringLiteral("reason"), QString::fromStdString(reason));
    return options;
}

// One request and its answer. Listens to the portal's name alone, at the request's handle, for
// as long as it lives, and watches that name's owner: a portal that leaves the bus takes the
// request with it.
class Exchange : public QObject {
    Q_OBJECT
public:
    Exchange(QDBusConnection connection, bool autostart)
        : connection_(std::move(connection)), autostart_(autostart),
          owner_(portalName, connection_, QDBusServiceWatcher::WatchForOwnerChange) {
        // A portal that the bus starts for the request comes with no owner before it.
        QObject::connect(&owner_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                         [this](const QString&, const QString& previous, const QString&) {
                             if (!previous.isEmpty() && !hasEnded())
                                 end(xdg::BackgroundAnswer::noAnswer);
                         });
    }
    ~Exchange() override { stopListening(); }

    // Whether it is sent; `ended` then reports the answer.
    bool send(const std::vector<std::string>& commandLine, const std::string& reason,
              std::chrono::milliseconds bound);
    // The desktop's question, if it asks one, goes away with the request. Sent after the request
    // on the same connection, so it comes after it even before the reply is in.
    void close();
    bool hasEnded() const { return answer_.has_value(); }
    xdg::BackgroundAnswer answer() const {
        return answer_.value_or(xdg::BackgroundAnswer::noAnswer);
    }

signals:
    void ended();

private slots:
    void respond(uint response, const QVariantMap& results);

private:
    bool listenAt(const QString& handle);
    void stopListening();
    void takeReply(const QDBusPendingCall& call);
    void end(xdg::BackgroundAnswer answer);

    QDBusConnection connection_;
    bool autostart_;
    QString handle_;
    std::optional<xdg::BackgroundAnswer> answer_;
    std::optional<QDBusPendingCallWatcher> reply_;
    QDBusServiceWatcher owner_;
};

bool Exchange::listenAt(const QString& handle) {
    stopListening();
    if (!connection_.connect(portalName, handle, requestInterface, QStringLiteral("Response"), this,
                             SLOT(respond(uint, QVariantMap))))
        return false;
    handle_ = handle;
    return true;
}

void Exchange::stopListening() {
    if (!handle_.isEmpty())
        connection_.disconnect(portalName, handle_, requestInterface, QStringLiteral("Response"),
                               this, SLOT(respond(uint, QVariantMap)));
    handle_.clear();
}

bool Exchange::send(const std::vector<std::string>& commandLine, const std::string& reason,
                    std::chrono::milliseconds bound) {
    const QString token = uniqueToken();
    if (!listenAt(requestHandle(connection_, token)))
        return false;
    QDBusMessage request = QDBusMessage::createMethodCall(
        portalName, portalPath, QStringLiteral("org.freedesktop.portal.Background"),
        QStringLiteral("RequestBackground"));
    request << QString() << requestOptions(token, autostart_, commandLine, reason);
    const QDBusPendingCall call = connection_.asyncCall(request, int(bound.count()));
    reply_.emplace(call);
    QObject::connect(&*reply_, &QDBusPendingCallWatcher::finished, this,
                     [this](QDBusPendingCallWatcher* watcher) { takeReply(*watcher); });
    return true;
}

void Exchange::takeReply(const QDBusPendingCall& call) {
    if (hasEnded())
        return;
    const QDBusPendingReply<QDBusObjectPath> reply(call);
    if (reply.isError()) {
        end(isRefusal(reply.error()) ? xdg::BackgroundAnswer::declined
                                     : xdg::BackgroundAnswer::noAnswer);
        return;
    }
    // A portal that names the request otherwise is listened to there instead.
    const QString handle = reply.value().path();
    if (handle != handle_ && !listenAt(handle))
        end(xdg::BackgroundAnswer::noAnswer);
}

void Exchange::respond(uint response, const QVariantMap& results) {
    if (hasEnded())
        return;
    // Of any other type it is no answer about autostart, as if it were left out.
    const QVariant reported = results.value(QStringLiteral("autostart"));
    const bool autostart = reported.typeId() == QMetaType::Bool ? reported.toBool() : autostart_;
    // 0 is success, 1 the user's no, 2 any other end; a success that reports autostart otherwise
    // than asked did not do it.
    end(response == 0 && autostart == autostart_ ? xdg::BackgroundAnswer::granted
                                                 : xdg::BackgroundAnswer::declined);
}

void Exchange::end(xdg::BackgroundAnswer answer) {
    answer_ = answer;
    stopListening();
    emit ended();
}

void Exchange::close() {
    connection_.send(QDBusMessage::createMethodCall(portalName, handle_, requestInterface,
                                                    QStringLiteral("Close")));
}

} // namespace

xdg::BackgroundAnswer requestBackground(bool autostart, const std::vector<std::string>& commandLine,
                                        const std::string& reason,
                                        std::chrono::milliseconds bound) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return xdg::BackgroundAnswer::noAnswer;
    Exchange exchange(bus, autostart);
    if (!exchange.send(commandLine, reason, bound))
        return xdg::BackgroundAnswer::noAnswer;

    QEventLoop wait;
    QObject::connect(&exchange, &Exchange::ended, &wait, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &wait, &QEventLoop::quit);
    deadline.start(bound);
    {
        // The clock's ticks wait, and no command starts, as under a notice (a tray menu's
        // comes over D-Bus, past the held input).
        std::optional<RunLoop::ModalScope> modal;
        if (Application* application = Application::shared())
            modal.emplace(BackendAccess::state(*application).runLoop);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!exchange.hasEnded())
        exchange.close();
    return exchange.answer();
}

void installBackgroundRequest() {
    xdg::setAutostartRequest(
        [](bool autostart, const std::vector<std::string>& commandLine, const std::string& reason) {
            return requestBackground(autostart, commandLine, reason);
        });
}

} // namespace platform::qt

#include "BackgroundRequest.moc"
