// The run-at-startup commands inside a Flatpak sandbox, against a stand-in desktop portal on a
// private session bus: what the portal is asked, the notices for each of its answers, and that
// nothing is written to the sandbox's own config folder, which no desktop reads.
#include "tests/support/AutostartFixture.h"
#include "tests/support/NoticeDismisser.h"

#include "clock/AppDelegate.h"
#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/SharedFileList.h"
#include "platform/Timer.h"
#include "platform/qt/Backend.h"
#include "platform/qt/BackgroundRequest.h"
#include "platform/xdg/BackgroundPortal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <memory>
#include <optional>

using orvanta::AppDelegate;
using orvanta::testing::NoticeDismisser;
using platform::BackendAccess;

namespace {

const orvanta::EditionProfile profile{"2016-03-20 15:00:00 +0000", "The event has begun", false};
const QString reason = "To count down from the moment you log in.";

// A bus of the test's own that starts nothing by activation: a portal is there only when the
// test puts one there.
const char* busConfiguration = "<busconfig>\n"
                               "  <type>session</type>\n"
                               "  <listen>unix:dir=%1</listen>\n"
                               "  <policy context=\"default\">\n"
                               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                               "    <allow eavesdrop=\"true\"/>\n"
                               "    <allow own=\"*\"/>\n"
                               "  </policy>\n"
                               "</busconfig>\n";

// Ends the stand-in portal when the case ends, passed or failed.
struct PortalEnd {
    void operator()(QProcess* portal) const {
        portal->terminate();
        portal->waitForFinished();
        delete portal;
    }
};
using Portal = std::unique_ptr<QProcess, PortalEnd>;

struct Notice {
    QString text;
    QString informativeText;
};

Notice answerNotices(const std::function<void()>& command) {
    NoticeDismisser::Options answering;
    answering.pollMilliseconds = 10;
    const NoticeDismisser notices(answering);
    command();
    return {notices.last().text, notices.last().informativeText};
}

// The first line of `process` that starts with `prefix`, without it; none if it ends first or
// says nothing such within a few seconds.
std::optional<QByteArray> lineStartingWith(QProcess& process, const QByteArray& prefix) {
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        }
        if (!process.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    return std::nullopt;
}

} // namespace

class SandboxLoginItemsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void commandsAskThePortal_data();
    void commandsAskThePortal();
    void ticksWaitWhileThePortalAsks();
    void unansweredRequestIsClosed();
    void inheritedFlatpakIdOutsideASandboxKeepsTheAutostartFolder();

private:
    Portal startPortal(const QStringList& answer);

    QTemporaryDir busDirectory_;
    QProcess bus_;
    QTemporaryDir sandboxRoot_;
    std::optional<platform::xdg::SandboxRootOverride> sandbox_;
    platform::SharedFileListHandleCounter handles_;
    platform::Application application_;
};

void SandboxLoginItemsTest::initTestCase() {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
        QSKIP("dbus-daemon is not installed");
    if (QProcess::execute("/usr/bin/python3", {"-c", "from gi.repository import Gio"}) != 0)
        QSKIP("python3-gi is not installed");
    QFile configuration(busDirectory_.filePath("bus.conf"));
    QVERIFY(configuration.open(QIODevice::WriteOnly));
    configuration.write(QString(busConfiguration).arg(busDirectory_.path()).toUtf8());
    configuration.close();
    bus_.start("dbus-daemon", {"--config-file=" + configuration.fileName(), "--nofork",
                               "--nopidfile", "--print-address=1"});
    QVERIFY(bus_.waitForStarted());
    QVERIFY(bus_.waitForReadyRead(10000));
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.readLine().trimmed());

    // What Flatpak puts at the root of every sandbox.
    QFile info(sandboxRoot_.filePath(".flatpak-info"));
    QVERIFY(info.open(QIODevice::WriteOnly));
    info.write("[Application]\nname=org.orvanta.Clock2016\n");
    info.close();
    sandbox_.emplace(QFile::encodeName(sandboxRoot_.path()).toStdString());
    platform::xdg::setAutostartReason(reason.toStdString());
}

void SandboxLoginItemsTest::cleanupTestCase() {
    sandbox_.reset();
    bus_.terminate();
    bus_.waitForFinished();
}

Portal SandboxLoginItemsTest::startPortal(const QStringList& answer) {
    Portal portal(new QProcess);
    portal->start("/usr/bin/python3", QStringList{QStringLiteral(STAND_IN_PORTAL)} + answer);
    if (!lineStartingWith(*portal, "ready"))
        qFatal("the stand-in portal did not start: %s", portal->readAllStandardError().data());
    return portal;
}

void SandboxLoginItemsTest::commandsAskThePortal_data() {
    QTest::addColumn<bool>("run");
    // The stand-in portal's arguments; none for no portal on the bus.
    QTest::addColumn<QStringList>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("informativeText");

    const QString notSet = "Clock could not be set to run at startup.";
    const QString notStopped = "Clock could not be stopped from running at startup.";
    const QString declined =
        "Clock runs in a sandbox, and the desktop portal declined its request.";
    const QString silent = "Clock runs in a sandbox, and the desktop portal did not answer its "
                           "request.";
    QTest::newRow("run, granted") << true << QStringList{"0"} << "Clock will now run at startup"
                                  << "";
    QTest::newRow("run, the user says no") << true << QStringList{"1"} << notSet << declined;
    QTest::newRow("run, ended otherwise") << true << QStringList{"2"} << notSet << declined;
    QTest::newRow("run, granted without autostart")
        << true << QStringList{"0", "--refuse-autostart"} << notSet << declined;
    QTest::newRow("run, no portal") << true << QStringList{} << notSet << silent;
    QTest::newRow("run, refused at once")
        << true << QStringList{"0", "--refuse", "org.freedesktop.DBus.Error.AccessDenied"} << notSet
        << declined;
    // Its answer would come long after the bound.
    QTest::newRow("run, the portal leaves the bus")
        << true << QStringList{"0", "--leave-after-ms", "100", "--delay-ms", "600000"} << notSet
        << silent;
    QTest::newRow("don't run, granted")
        << false << QStringList{"0"} << "Clock will no longer run at startup"
        << "";
    QTest::newRow("don't run, the user says no")
        << false << QStringList{"1"} << notStopped << declined;
    QTest::newRow("don't run, no portal") << false << QStringList{} << notStopped << silent;
    QTest::newRow("don't run, not allowed")
        << false << QStringList{"0", "--refuse", "org.freedesktop.portal.Error.NotAllowed"}
        << notStopped << declined;
}

void SandboxLoginItemsTest::commandsAskThePortal() {
    QFETCH(bool, run);
    QFETCH(QStringList, answer);
    QFETCH(QString, text);
    QFETCH(QString, informativeText);
    AutostartFixture fixture;
    const Portal portal = answer.isEmpty() ? nullptr : startPortal(answer);

    AppDelegate controller(profile);
    QElapsedTimer answered;
    answered.start();
    const Notice notice = answerNotices([&] {
        if (run)
            controller.runAtStartup(nullptr);
        else
            controller.dontRunAtStartup(nullptr);
    });
    QCOMPARE(notice.text, text);
    QCOMPARE(notice.informativeText, informativeText);
    // Every end of the request is known as it happens, not only when the wait runs out.
    QVERIFY(std::chrono::milliseconds(answered.elapsed()) < platform::xdg::answerBound / 2);
    // The sandbox's own config folder is not the desktop's: nothing is made there.
    QVERIFY(!QFileInfo::exists(fixture.userDirectory()));
    QCOMPARE(handles_.liveHandles(), 0u);
    if (!portal)
        return;

    const std::optional<QByteArray> request = lineStartingWith(*portal, "request ");
    QVERIFY(request);
    const QJsonObject options = QJsonDocument::fromJson(*request)["options"].toObject();
    QCOMPARE(options["autostart"].toBool(!run), run);
    // The host starts it through `flatpak run`, inside the sandbox, where the program's path holds.
    const QString program = QString::fromStdString(platform::Bundle::mainBundle().bundlePath());
    QCOMPARE(options["commandline"].toArray(), QJsonArray{program});
    QCOMPARE(options["reason"].toString(), run ? reason : QString());
    QVERIFY(!options["handle_token"].toString().isEmpty());
    // One question per command; a portal that left has ended already.
    portal->terminate();
    QVERIFY(portal->state() == QProcess::NotRunning || portal->waitForFinished());
    QVERIFY(!portal->readAllStandardOutput().contains("request "));
}

// The answer is waited for inside the event loop, which delivers timeouts: the clock's ticks wait
// as under a notice, and come again once it is closed.
void SandboxLoginItemsTest::ticksWaitWhileThePortalAsks() {
    AutostartFixture fixture;
    const Portal portal = startPortal({"0", "--delay-ms", "300"});
    int ticks = 0;
    platform::Timer::scheduledTimerWithTimeInterval(
        0.02, [&ticks] { ++ticks; }, true);
    int ticksAtStart = -1;
    int ticksAtNotice = -1;
    NoticeDismisser::Options answering;
    answering.atNotice = [&](const orvanta::testing::SeenNotice&) { ticksAtNotice = ticks; };
    {
        const NoticeDismisser notices(answering);
        AppDelegate controller(profile);
        ticksAtStart = ticks;
        controller.runAtStartup(nullptr);
        QCOMPARE(notices.last().text, "Clock will now run at startup");
    }
    QCOMPARE(ticksAtNotice, ticksAtStart);
    QTRY_VERIFY(ticks > ticksAtStart);
    BackendAccess::state(application_).runLoop.invalidateTimers();
}

// A portal that does not answer in time: the command says so, and the request is closed, so that
// the desktop's question does not stay behind.
void SandboxLoginItemsTest::unansweredRequestIsClosed() {
    AutostartFixture fixture;
    const Portal portal = startPortal({"0", "--delay-ms", "60000"});
    platform::xdg::setAutostartRequest(
        [](bool autostart, const auto& commandLine, const auto& reason) {
            return platform::qt::requestBackground(autostart, commandLine, reason,
                                                   std::chrono::milliseconds(300));
        });
    AppDelegate controller(profile);
    const Notice notice = answerNotices([&] { controller.runAtStartup(nullptr); });
    platform::qt::installBackgroundRequest();
    QCOMPARE(notice.informativeText,
             "Clock runs in a sandbox, and the desktop portal did not answer its request.");
    QVERIFY(lineStartingWith(*portal, "closed"));
    QCOMPARE(handles_.liveHandles(), 0u);
}

// A $FLATPAK_ID that a sandboxed program passed on to the clock it started on the host does not
// make the clock sandboxed.
void SandboxLoginItemsTest::inheritedFlatpakIdOutsideASandboxKeepsTheAutostartFolder() {
    AutostartFixture fixture;
    const QTemporaryDir hostRoot;
    const platform::xdg::SandboxRootOverride host(QFile::encodeName(hostRoot.path()).toStdString());
    const ScopedEnvironment flatpakId("FLATPAK_ID", "org.orvanta.Clock2016");
    AppDelegate controller(profile);
    QCOMPARE(answerNotices([&] { controller.runAtStartup(nullptr); }).text,
             "Clock will now run at startup");
    QCOMPARE(AutostartFixture::fileNames(fixture.userDirectory()).size(), 1);
}

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    SandboxLoginItemsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sandboxloginitems.moc"
