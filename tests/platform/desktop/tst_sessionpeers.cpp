// The checks of the session's peers against sockets of their own: listeners that never answer, as a
// bus and as a session manager, addresses that lead nowhere, the forms left to libdbus, and a real
// dbus-daemon where one is installed.

#include "platform/desktop/SessionPeers.h"
#include "platform/xdg/UniqueFd.h"
#include "tests/support/AutostartFixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

using platform::xdg::UniqueFd;
using namespace Qt::StringLiterals;

namespace {

// A row that expects silence waits this long: a silent peer stays silent however long the wait.
constexpr std::chrono::milliseconds silentBound(500);
// A row that expects an answer waits up to this: long enough for a loaded machine to fork, connect
// and be answered, and for libICE to try a socket that is not there a second time, a second later.
constexpr std::chrono::seconds answerBound(10);

// A socket bound to `name` (a path, or an abstract name after a zero byte); listening with
// `backlog` unless that is negative.
UniqueFd boundSocket(const std::string& name, int backlog) {
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path, sizeof address.sun_path - 1);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() +
                                               (name.front() == '\0' ? 0 : 1));
    if (!socket || ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        (backlog >= 0 && ::listen(socket.get(), backlog) != 0))
        return {};
    return socket;
}

// A TCP listener on the loopback address that never accepts; its port in `port`.
UniqueFd tcpListener(int& port) {
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (!socket || ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(socket.get(), 16) != 0 ||
        ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    port = ntohs(address.sin_port);
    return socket;
}

// Whether the question goes unanswered, waiting as a row that expects `silent` does.
bool unanswered(const platform::desktop::PeerQuestion& question, bool silent) {
    return platform::desktop::unansweredQuestions({question}, silent ? silentBound : answerBound)
        .front();
}

// Whether a connection to the loopback listener at `port` goes through: a build root without a
// network has its loopback down, where no TCP peer can be reached at all.
bool loopbackReaches(int port) {
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return socket &&
           ::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// This process's children, zombies among them, but for `kept`.
int childrenBut(qint64 kept) {
    int count = 0;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        if (entry.toLongLong() <= 0 || entry.toLongLong() == kept ||
            !stat.open(QIODevice::ReadOnly))
            continue;
        // The parent's pid is the second field after the command's name in parentheses.
        const QList<QByteArray> fields = stat.readAll().split(')').last().split(' ');
        count += fields.size() > 2 && fields[2].toLongLong() == ::getpid();
    }
    return count;
}

UniqueFd connectedTo(const std::string& path) {
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return {};
    return socket;
}

} // namespace

class SessionPeersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tellsASilentBus_data();
    void tellsASilentBus();
    void tellsASilentSessionManager_data();
    void tellsASilentSessionManager();
    void asksAllAtOnce();
    void leavesNoChildBehind_data();
    void leavesNoChildBehind();
    void findsTheAddressAsLibdbusDoes();

private:
    QString path(const char* name) const { return directory_.filePath(QString::fromUtf8(name)); }

    QTemporaryDir directory_;
    std::string abstractName_;
    UniqueFd silent_;
    UniqueFd silentAbstract_;
    UniqueFd silentWithComma_;
    UniqueFd refusing_;
    UniqueFd queueFull_;
    UniqueFd queued_;
    UniqueFd silentTcp_;
    int silentTcpPort_ = 0;
    bool loopbackUp_ = false;
    QProcess daemon_;
    QString daemonAddress_;
};

// Listeners that never accept: the kernel takes each connection all the same, as it does for a
// stopped bus.
void SessionPeersTest::initTestCase() {
    QVERIFY(directory_.isValid());
    abstractName_ = "orvanta-silent-" + std::to_string(QCoreApplication::applicationPid());
    silent_ = boundSocket(path("silent").toStdString(), 16);
    silentAbstract_ = boundSocket('\0' + abstractName_, 16);
    silentWithComma_ = boundSocket(path("a b,c").toStdString(), 16);
    refusing_ = boundSocket(path("refusing").toStdString(), -1);
    // A queue of none, filled by one connection that is never taken: the next is turned away.
    queueFull_ = boundSocket(path("full").toStdString(), 0);
    queued_ = connectedTo(path("full").toStdString());
    silentTcp_ = tcpListener(silentTcpPort_);
    QVERIFY(silent_ && silentAbstract_ && silentWithComma_ && refusing_ && queueFull_ && queued_ &&
            silentTcp_);
    loopbackUp_ = loopbackReaches(silentTcpPort_);

    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        return;
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), u"--address=unix:dir="_s + directory_.path(),
                   QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                   QStringLiteral("--print-address")});
    QVERIFY(daemon_.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(daemon_.canReadLine(), 20000);
    daemonAddress_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

void SessionPeersTest::cleanupTestCase() {
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        daemon_.waitForFinished();
    }
}

void SessionPeersTest::tellsASilentBus_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("silent");
    const QString silent = u"unix:path="_s + path("silent");
    const QString missing = u"unix:path="_s + path("missing");
    QTest::newRow("path") << silent << true;
    QTest::newRow("abstract name")
        << u"unix:abstract="_s + QString::fromStdString(abstractName_) << true;
    QTest::newRow("escaped path, guid first")
        << u"unix:guid=0123456789abcdef0123456789abcdef,path="_s + path("a%20b%2cc") << true;
    QTest::newRow("queue full") << u"unix:path="_s + path("full") << true;
    QTest::newRow("missing, then silent") << missing + u';' + silent << true;
    QTest::newRow("refusing, then silent")
        << u"unix:path="_s + path("refusing") + u';' + silent << true;
    QTest::newRow("listen-only and unknown forms, then silent")
        << u"unix:tmpdir=/tmp;unix:runtime=yes;disabled:;"_s + silent << true;
    QTest::newRow("path and abstract both, then nothing")
        << u"unix:path="_s + path("silent") + u",abstract=x"_s << false;
    QTest::newRow("missing") << missing << false;
    QTest::newRow("refusing") << u"unix:path="_s + path("refusing") << false;
    const QString silentTcp = u"tcp:host=127.0.0.1,port="_s + QString::number(silentTcpPort_);
    QTest::newRow("tcp") << silentTcp << true;
    QTest::newRow("tcp by name, ipv4")
        << u"tcp:host=localhost,family=ipv4,port="_s + QString::number(silentTcpPort_) << true;
    QTest::newRow("tcp refused, then silent") << u"tcp:host=127.0.0.1,port=9;"_s + silent << true;
    QTest::newRow("silent, then autolaunch, left to libdbus")
        << silent + u";autolaunch:"_s << false;
    QTest::newRow("unixexec, left to libdbus") << u"unixexec:path=/bin/true"_s << false;
    QTest::newRow("disabled") << u"disabled:"_s << false;
    QTest::newRow("not an address") << u"unix:path"_s << false;
    QTest::newRow("none") << QString() << false;
    QTest::newRow("dbus-daemon") << u"dbus-daemon"_s << false;
}

void SessionPeersTest::tellsASilentBus() {
    QFETCH(QString, address);
    QFETCH(bool, silent);
    if (address == u"dbus-daemon"_s) {
        if (daemonAddress_.isEmpty())
            QSKIP("dbus-daemon is not installed");
        address = daemonAddress_;
    }
    if (address.startsWith(u"tcp:"_s) && !loopbackUp_)
        QSKIP("the loopback network is down here");
    QCOMPARE(unanswered(platform::desktop::busQuestion(address.toStdString()), silent), silent);
}

void SessionPeersTest::tellsASilentSessionManager_data() {
    QTest::addColumn<QString>("networkIds");
    QTest::addColumn<bool>("silent");
    // libICE connects to a local socket only where the name is this machine's.
    const QString host = QSysInfo::machineHostName();
    const QString local = u"local/"_s + host + u':';
    QTest::newRow("local path") << local + path("silent") << true;
    QTest::newRow("missing, then silent")
        << local + path("missing") + u",unix/"_s + host + u':' + path("silent") << true;
    QTest::newRow("tcp") << u"tcp/127.0.0.1:"_s + QString::number(silentTcpPort_) << true;
    QTest::newRow("missing") << local + path("missing") << false;
    QTest::newRow("refusing") << local + path("refusing") << false;
    QTest::newRow("another machine's socket")
        << u"local/elsewhere.invalid:"_s + path("silent") << false;
    QTest::newRow("nonsense") << u"nonsense"_s << false;
    QTest::newRow("none") << QString() << false;
}

void SessionPeersTest::tellsASilentSessionManager() {
    QFETCH(QString, networkIds);
    QFETCH(bool, silent);
    if (networkIds.startsWith(u"tcp/"_s) && !loopbackUp_)
        QSKIP("the loopback network is down here");
    QCOMPARE(
        unanswered(platform::desktop::sessionManagerQuestion(networkIds.toStdString()), silent),
        silent);
}

// Three silent peers cost one bound, not three, as asked one after the other; the one that
// answers is told apart.
void SessionPeersTest::asksAllAtOnce() {
    const std::string silent = "unix:path=" + path("silent").toStdString();
    QElapsedTimer timer;
    timer.start();
    const std::vector<bool> unanswered = platform::desktop::unansweredQuestions(
        {platform::desktop::busQuestion(silent), platform::desktop::busQuestion(silent),
         platform::desktop::busQuestion("unix:path=" + path("missing").toStdString()),
         platform::desktop::sessionManagerQuestion("local/" +
                                                   QSysInfo::machineHostName().toStdString() + ':' +
                                                   path("silent").toStdString())},
        std::chrono::seconds(2));
    QCOMPARE(unanswered, std::vector<bool>({true, true, false, true}));
    QVERIFY2(timer.elapsed() < 3 * 2000, qPrintable(QString::number(timer.elapsed())));
}

// The children that answered are reaped beside the caller, those still asking when the questions
// go are ended: none is left running or as a zombie.
void SessionPeersTest::leavesNoChildBehind_data() {
    QTest::addColumn<bool>("answersAwaited");
    QTest::newRow("answers awaited") << true;
    QTest::newRow("questions dropped unanswered") << false;
}

void SessionPeersTest::leavesNoChildBehind() {
    QFETCH(bool, answersAwaited);
    const qint64 daemon = daemon_.processId();
    // The rows before may still be reaping theirs, beside the test as beside the start.
    QTRY_COMPARE_WITH_TIMEOUT(childrenBut(daemon), 0, 10000);
    {
        platform::desktop::PeerQuestions questions;
        questions.ask(platform::desktop::busQuestion("unix:path=" + path("missing").toStdString()));
        questions.ask(platform::desktop::busQuestion("unix:path=" + path("silent").toStdString()));
        if (answersAwaited)
            QCOMPARE(questions.unanswered(std::chrono::steady_clock::now() + silentBound),
                     std::vector<bool>({false, true}));
    }
    QTRY_COMPARE_WITH_TIMEOUT(childrenBut(daemon), 0, 10000);
}

void SessionPeersTest::findsTheAddressAsLibdbusDoes() {
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", QFile::encodeName(directory_.path()));
    const ScopedEnvironment unset("DBUS_SESSION_BUS_ADDRESS", {}); // empty counts as unset
    const std::string none = platform::desktop::sessionBusAddress();
    QFile notASocket(path("bus"));
    QVERIFY(notASocket.open(QIODevice::WriteOnly));
    const std::string fromAFile = platform::desktop::sessionBusAddress();
    notASocket.remove();
    const UniqueFd bus = boundSocket(path("bus").toStdString(), 1);
    QVERIFY(bus);
    const std::string fromTheRuntimeDirectory = platform::desktop::sessionBusAddress();
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:abstract=given");
    const std::string fromTheEnvironment = platform::desktop::sessionBusAddress();

    QCOMPARE(none, std::string());
    QCOMPARE(fromAFile, std::string());
    QCOMPARE(QString::fromStdString(fromTheRuntimeDirectory), u"unix:path="_s + path("bus"));
    QCOMPARE(fromTheEnvironment, std::string("unix:abstract=given"));
}

QTEST_GUILESS_MAIN(SessionPeersTest)

#include "tst_sessionpeers.moc"
