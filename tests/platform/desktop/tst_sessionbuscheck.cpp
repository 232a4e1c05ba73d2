// The session-bus check against sockets of its own: listeners that never answer, addresses that
// lead nowhere, the forms it leaves to libdbus, and a real dbus-daemon where one is installed.

#include "platform/desktop/SessionBusCheck.h"
#include "platform/xdg/UniqueFd.h"
#include "tests/support/AutostartFixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstddef>
#include <string>

using platform::xdg::UniqueFd;
using namespace Qt::StringLiterals;

namespace {

// Long enough for a bus on this machine to answer, however loaded; a silent one costs this much.
constexpr std::chrono::milliseconds bound(500);

// A socket bound to `name` (a path, or an abstract name after a zero byte); listening with
// `backlog` unless that is negative.
UniqueFd boundSocket(const std::string& name, int backlog) {
    // Close-on-exec keeps these sockets out of the dbus-daemon started later.
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path, sizeof address.sun_path - 1);
    // The length decides the name. A path counts its closing zero, so "/tmp/s" adds 6 + 1 bytes.
    // An abstract name is every byte within the length, its leading zero included, so nothing is
    // added; passing the full structure size would bind a different, zero-padded name.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() +
                                               (name.front() == '\0' ? 0 : 1));
    // Stops at the first step that fails and returns an empty descriptor, which initTestCase
    // checks for all sockets together.
    if (!socket || ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        (backlog >= 0 && ::listen(socket.get(), backlog) != 0))
        return {};
    return socket;
}

// Handles paths only, for which the full structure size will do, since the path ends at its first
// zero. connect succeeds once the listener's queue has taken the connection; nobody has to accept
// it.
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

class SessionBusCheckTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tellsASilentBus_data();
    void tellsASilentBus();
    void findsTheAddressAsLibdbusDoes();

private:
    QString path(const char* name) const { return directory_.filePath(QString::fromUtf8(name)); }

    // Declared ahead of the descriptors, so the directory is removed only after they are closed.
    QTemporaryDir directory_;
    std::string abstractName_;
    UniqueFd silent_;
    UniqueFd silentAbstract_;
    UniqueFd silentWithComma_;
    // Bound but never listening, so its socket file exists and each connection to it is refused.
    UniqueFd refusing_;
    UniqueFd queueFull_;
    // Holds the single place in the queue of queueFull_; closing it early would undo the "queue
    // full" case.
    UniqueFd queued_;
    QProcess daemon_;
    // Stays empty when no dbus-daemon is installed, which makes the matching row skip.
    QString daemonAddress_;
};

// Listeners that never accept: the kernel takes each connection all the same, as it does for a
// stopped bus.
void SessionBusCheckTest::initTestCase() {
    QVERIFY(directory_.isValid());
    // Abstract names are not tied to a directory, so the process id keeps test runs side by side
    // from colliding.
    abstractName_ = "orvanta-silent-" + std::to_string(QCoreApplication::applicationPid());
    silent_ = boundSocket(path("silent").toStdString(), 16);
    // Adding a char, not a string literal, is what puts the zero byte in front: the literal "\0"
    // would count as an empty string.
    silentAbstract_ = boundSocket('\0' + abstractName_, 16);
    silentWithComma_ = boundSocket(path("a b,c").toStdString(), 16);
    refusing_ = boundSocket(path("refusing").toStdString(), -1);
    // A queue of none, filled by one connection that is never taken: the next is turned away.
    queueFull_ = boundSocket(path("full").toStdString(), 0);
    queued_ = connectedTo(path("full").toStdString());
    QVERIFY(silent_ && silentAbstract_ && silentWithComma_ && refusing_ && queueFull_ && queued_);

    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        return;
    // Kept in the foreground so that QProcess controls the daemon itself, with its address printed
    // to the output read below.
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    QVERIFY(daemon_.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(daemon_.canReadLine(), 20000);
    daemonAddress_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

void SessionBusCheckTest::cleanupTestCase() {
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        daemon_.waitForFinished();
    }
}

// "silent" is true only where the check should find a bus that takes connections but does not
// answer. An address is a list split at ";", and the rows with several entries show which ones are
// passed over to reach the silent one.
void SessionBusCheckTest::tellsASilentBus_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("silent");
    const QString silent = u"unix:path="_s + path("silent");
    const QString missing = u"unix:path="_s + path("missing");
    QTest::newRow("path") << silent << true;
    QTest::newRow("abstract name")
        << u"unix:abstract="_s + QString::fromStdString(abstractName_) << true;
    // "%20" and "%2c" stand for the space and comma of "a b,c"; a bare comma would end the path
    // and begin the next key.
    QTest::newRow("escaped path, guid first")
        << u"unix:guid=0123456789abcdef0123456789abcdef,path="_s + path("a%20b%2cc") << true;
    QTest::newRow("queue full") << u"unix:path="_s + path("full") << true;
    QTest::newRow("missing, then silent") << missing + u';' + silent << true;
    QTest::newRow("refusing, then silent")
        << u"unix:path="_s + path("refusing") + u';' + silent << true;
    QTest::newRow("listen-only and unknown forms, then silent")
        << u"unix:tmpdir=/tmp;unix:runtime=yes;disabled:;"_s + silent << true;
    // The path alone would be silent; naming an abstract socket as well spoils the entry, so the
    // result is false.
    QTest::newRow("path and abstract both, then nothing")
        << u"unix:path="_s + path("silent") + u",abstract=x"_s << false;
    QTest::newRow("missing") << missing << false;
    QTest::newRow("refusing") << u"unix:path="_s + path("refusing") << false;
    // The silent entry comes second, yet the answer is false: the check gives up at a form it
    // leaves to libdbus instead of skipping it.
    QTest::newRow("tcp first, left to libdbus")
        << u"tcp:host=127.0.0.1,port=9;"_s + silent << false;
    QTest::newRow("autolaunch, left to libdbus") << u"autolaunch:"_s << false;
    QTest::newRow("disabled") << u"disabled:"_s << false;
    QTest::newRow("not an address") << u"unix:path"_s << false;
    QTest::newRow("none") << QString() << false;
    // Not an address but a mark, which the test replaces with the running daemon's address, or
    // skips.
    QTest::newRow("dbus-daemon") << u"dbus-daemon"_s << false;
}

void SessionBusCheckTest::tellsASilentBus() {
    QFETCH(QString, address);
    QFETCH(bool, silent);
    if (address == u"dbus-daemon"_s) {
        if (daemonAddress_.isEmpty())
            QSKIP("dbus-daemon is not installed");
        address = daemonAddress_;
    }
    QCOMPARE(platform::desktop::sessionBusSilent(address.toStdString(), bound), silent);
}

void SessionBusCheckTest::findsTheAddressAsLibdbusDoes() {
    // Points the runtime directory at the test's own, so what is found under the name "bus" there
    // is up to the steps below.
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", QFile::encodeName(directory_.path()));
    const ScopedEnvironment unset("DBUS_SESSION_BUS_ADDRESS", {}); // empty counts as unset
    const std::string none = platform::desktop::sessionBusAddress();
    // An ordinary file in the place of the socket must not be taken for a bus.
    QFile notASocket(path("bus"));
    QVERIFY(notASocket.open(QIODevice::WriteOnly));
    const std::string fromAFile = platform::desktop::sessionBusAddress();
    // Has to go before the socket is made, because bind fails on a path that already exists.
    notASocket.remove();
    const UniqueFd bus = boundSocket(path("bus").toStdString(), 1);
    QVERIFY(bus);
    const std::string fromTheRuntimeDirectory = platform::desktop::sessionBusAddress();
    // The socket in the runtime directory is still there, so getting this value back shows that
    // the variable goes first.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:abstract=given");
    const std::string fromTheEnvironment = platform::desktop::sessionBusAddress();

    QCOMPARE(none, std::string());
    QCOMPARE(fromAFile, std::string());
    QCOMPARE(QString::fromStdString(fromTheRuntimeDirectory), u"unix:path="_s + path("bus"));
    QCOMPARE(fromTheEnvironment, std::string("unix:abstract=given"));
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(SessionBusCheckTest)

#include "tst_sessionbuscheck.moc"
