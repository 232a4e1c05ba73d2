// applicationMain as a program runs it: each case starts this executable again as the program,
// with a scenario for the probe delegate in ORVANTA_LAUNCH_SCENARIO, and reads what it reports.

#include "editions/ClockApplication.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/ClassRegistry.h"
#include "platform/LoadedInterface.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "tests/support/NoticeDismisser.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace platform;
using orvanta::testing::NoticeDismisser;
using orvanta::testing::SeenNotice;

namespace {

// Runs one executable in two roles, chosen in main by whether this variable is set. With it set,
// the process is the clock program, and LaunchProbe acts out the scenario that the value names.
// Without it, the process runs the tests, which start the child and judge it by its output and
// exit status. The child answers in lines of plain words or key=value on standard output, which
// finish gathers into a Run. So the variable must be set for a child and absent from the
// environment of the test run.
constexpr char scenarioVariable[] = "ORVANTA_LAUNCH_SCENARIO";

void report(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    // Standard output is a pipe here and would be buffered until exit; the tray test waits for
    // lines while the child is still running.
    std::fflush(stdout);
}

// Separators have no text to compare, so they become "-": an entry, a separator and Quit give
// "Show Clock|-|Quit".
QString actionTexts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions)
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts.join('|');
}

// Finds the window by its object name and gives null when no top-level widget has it. The
// scenarios use the result at once, so they count on the window existing by launch.
QWidget* mainWidget() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("window"))
            return widget;
    return nullptr;
}

// The sizes of the program's icon whose pixels are those of the rendered picture of that size.
QString iconSizesAsRendered() {
    QStringList same;
    const QIcon icon = QApplication::windowIcon();
    // The sizes are reported in the icon's own order, so the test's "16 24 32 48 64" checks the
    // order too.
    for (const QSize& size : icon.availableSizes()) {
        const QString rendered =
            QStringLiteral(ICON_PICTURES "/%1x%1/org.orvanta.Clock2016.png").arg(size.width());
        constexpr auto format = QImage::Format_ARGB32_Premultiplied;
        // QImage's comparison also fails on differing formats, so both sides are brought to one
        // format first. A picture file that cannot be loaded gives a null image, which equals no
        // pixmap, and its size drops out of the list.
        if (icon.pixmap(size).toImage().convertToFormat(format) ==
            QImage(rendered).convertToFormat(format))
            same.append(QString::number(size.width()));
    }
    return same.join(' ');
}

// Takes the first top-level menu by type alone. It is null until the program has made one, which
// reportTrayMenuOnceMade relies on to know when to stop polling.
QMenu* trayMenu() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(widget))
            return menu;
    return nullptr;
}

// Ends a scenario that went wrong instead of leaving the parent waiting.
void startWatchdog(int milliseconds) {
    // Being a timer, it fires only while an event loop runs in the main thread. Status 99 is none
    // of those the tests expect (0, 1 and 7), and the "watchdog" line tells the parent why the
    // child ended.
    QTimer::singleShot(
        milliseconds,
        [] {
            report("watchdog");
            QCoreApplication::exit(99);
        });
}

std::unique_ptr<NoticeDismisser> pressOkOfNoticeAfter(int milliseconds) {
    NoticeDismisser::Options closing = NoticeDismisser::closingOnceAfter(milliseconds);
    closing.atNotice = [](const SeenNotice& notice) {
        report("noticeTitle=" + notice.windowTitle);
    };
    return std::make_unique<NoticeDismisser>(closing);
}

// The program's delegate in the child: what it does at launch is the scenario's.
class LaunchProbe : public Object, public ApplicationDelegate {
public:
    void setWindow(std::weak_ptr<Window> window) { window_ = std::move(window); }

    // "launched" goes out before the scenario is looked at: tests count it to see that launch
    // happens once, or not at all when there is no display. An unknown scenario does nothing more.
    void applicationDidFinishLaunching(const Notification&) override {
        report("launched");
        const QByteArray scenario = qgetenv(scenarioVariable);
        if (scenario == "report")
            reportSetup();
        else if (scenario == "quitKey")
            pressQuitKey();
        else if (scenario == "closeWindow")
            closeWindowAfterShowing();
        else if (scenario == "noticeBeforeLoop")
            tickAcrossANoticeBeforeTheLoop();
        else if (scenario == "tray")
            closeWindowOnceATrayIsThere();
    }

private:
    void reportSetup() {
        report("platform=" + QGuiApplication::platformName());
        // The first argument is the program's own path. Options that Qt takes for itself, such as
        // "-platform offscreen", are already gone from this list.
        report("arguments=" + QCoreApplication::arguments().mid(1).join('|'));
        report("windowActions=" + actionTexts(mainWidget()->actions()));
        // With this policy Qt builds the context menu from the widget's own actions, so the list
        // reported as windowActions is also what that menu shows.
        report("contextMenu=" + QString(mainWidget()->contextMenuPolicy() == Qt::ActionsContextMenu
                                            ? "actions"
                                            : "other"));
        const QList<QAction*> actions = mainWidget()->actions();
        // Counts on Quit being the last action. The portable form reads "Ctrl+Q" whatever the
        // language of the session.
        report("quitShortcut=" + actions.back()->shortcut().toString(QKeySequence::PortableText));
        // The tray and its menu wait for the window to be painted; one that is never shown, as
        // here, has them a second after launch.
        startWatchdog(10000);
        reportTrayMenuOnceMade();
    }

    // A single shot that arms itself again every 20 ms until the menu exists. It has no limit of
    // its own; the watchdog started by reportSetup ends the wait.
    static void reportTrayMenuOnceMade() {
        QTimer::singleShot(
            20,
            [] {
                if (QMenu* menu = trayMenu()) {
                    report("trayMenu=" + actionTexts(menu->actions()));
                    report("iconSizesAsRendered=" + iconSizesAsRendered());
                    // A status that neither a normal end (0) nor a missing display (1) gives, so
                    // seeing 7 in the parent shows that the value given to exit came through
                    // applicationMain.
                    QCoreApplication::exit(7);
                } else {
                    reportTrayMenuOnceMade();
                }
            });
    }

    void pressQuitKey() {
        startWatchdog(10000);
        window_.lock()->makeKeyAndOrderFront(this);
        // The delay of zero puts the key press off until an event loop runs, so that there is a
        // loop for the quit to end.
        QTimer::singleShot(0, [] {
            QWidget* widget = mainWidget();
            // Qt matches a window's shortcut only while that window is active. The wait handles
            // events meanwhile; if it fails, the key is still sent, and the extra line explains a
            // watchdog that follows.
            if (!QTest::qWaitForWindowActive(widget))
                report("window not active");
            QTest::keyClick(widget, Qt::Key_Q, Qt::ControlModifier);
        });
    }

    void closeWindowAfterShowing() {
        startWatchdog(10000);
        window_.lock()->makeKeyAndOrderFront(this);
        // Nothing here calls exit: status 0 has to come from the program ending itself once its
        // window closes, otherwise the watchdog gives 99.
        QTimer::singleShot(50, [] { mainWidget()->close(); });
    }

    // As the clock's first tick does when the event is past: a notice before the loop runs.
    void tickAcrossANoticeBeforeTheLoop() {
        startWatchdog(10000);
        constexpr int periodMs = 50;
        // Started before the timer is scheduled, so that elapsed() is valid in every tick.
        clock_.start();
        Timer::scheduledTimerWithTimeInterval(
            periodMs / 1000.0,
            [this] {
                // Records the depth of event loops and the milliseconds since the notice closed. A
                // tick at 403 ms, after a notice closed at 401 ms, from the main loop gives "1@2".
                ticks_.append(QString("%1@%2")
                                  .arg(QThread::currentThread()->loopLevel())
                                  .arg(clock_.elapsed() - noticeClosedAt_));
                // Three ticks are enough: the one held back, and two more to show that the period
                // is kept.
                if (ticks_.size() == 3) {
                    report("ticks=" + ticks_.join(' '));
                    QCoreApplication::exit(0);
                }
            },
            true);
        // Must be set up before runModal, which does not return until the notice is closed.
        // Closing after 8 * 50 = 400 ms leaves room for eight ticks, so a count of zero means they
        // were held back.
        const auto closer = pressOkOfNoticeAfter(8 * periodMs);
        Alert alert;
        alert.setMessageText("The event has begun.");
        alert.addButtonWithTitle("OK");
        alert.runModal();
        // Taken before control returns to the launch, so a tick from the main loop is measured
        // against the real closing time and not against the initial zero.
        noticeClosedAt_ = clock_.elapsed();
        report(QString("ticksWhileOpen=%1").arg(ticks_.size()));
    }

    void closeWindowOnceATrayIsThere() {
        // Longer than in the other scenarios, because the parent starts the panel only after the
        // program is up.
        startWatchdog(20000);
        window_.lock()->makeKeyAndOrderFront(this);
        auto* poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, [poll] {
            if (!QSystemTrayIcon::isSystemTrayAvailable())
                return;
            // Without this, each further timeout would start the closing sequence below again.
            poll->stop();
            report("trayAvailable");
            // The window stays open for 1.5 s and the program runs 0.7 s more, 2.2 s in all, which
            // outlasts the parent's search of 2 s for the icon in the panel.
            QTimer::singleShot(1500, [] {
                mainWidget()->close();
                QTimer::singleShot(700, [] {
                    // Reaching this line at all shows that closing the window did not end the
                    // program. The closed window must still exist, only hidden, for mainWidget to
                    // find it.
                    report(QString("aliveAfterClose visible=%1").arg(mainWidget()->isVisible()));
                    // The first entry is "Show Clock", as the setup test checks. Visibility is
                    // read straight after, so the window must be shown within trigger() itself.
                    trayMenu()->actions().front()->trigger();
                    report(QString("showClock visible=%1").arg(mainWidget()->isVisible()));
                    Application::shared()->terminate(nullptr);
                });
            });
        });
        poll->start(100);
    }

    std::weak_ptr<Window> window_;
    QElapsedTimer clock_;
    qint64 noticeClosedAt_ = 0;
    QStringList ticks_;
};

// A global object, so the class is registered before main calls applicationMain. The class and its
// outlet are known by these strings; renaming the C++ class or setter alone does not change them.
const ClassRegistration launchProbe("LaunchProbe",
                                    ClassBuilder<LaunchProbe>()
                                        .creator([] { return std::make_unique<LaunchProbe>(); })
                                        .outlet("window", &LaunchProbe::setWindow)
                                        .build());

// The defaults describe a failed run, so a Run that was never filled in cannot pass for a good
// one.
struct Run {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QStringList out;
    QStringList err;

    // The '=' is part of the match, so "ticks" finds "ticks=1@2" and not "ticksWhileOpen=0". The
    // first match wins, and a missing key gives an empty string.
    QString value(const QString& key) const {
        for (const QString& line : out)
            if (line.startsWith(key + '='))
                return line.mid(key.size() + 1);
        return {};
    }
};

// Everything else is inherited, the display and QT_QPA_PLATFORM included, so a child runs on the
// suite's own platform unless the caller changes these.
QProcessEnvironment programEnvironment(const QString& scenario) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(scenarioVariable, scenario);
    return environment;
}

// Empty parts are skipped, so the final newline adds no entry: "a\nb\n" gives two lines.
QStringList lines(const QByteArray& output) {
    return QString::fromLocal8Bit(output).split('\n', Qt::SkipEmptyParts);
}

Run finish(QProcess& program) {
    // Longer than the child's watchdogs of 10 and 20 s, so a stuck scenario normally ends itself
    // and its output says so. After a kill the second wait lets the exit status and the last
    // output arrive.
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
    }
    // Holds only output not read before; a caller that has read some already must put it in front
    // itself.
    return Run{program.exitCode(), program.exitStatus(), lines(program.readAllStandardOutput()),
               lines(program.readAllStandardError())};
}

Run runProgram(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(), arguments);
    return finish(program);
}

Run runProgram(const QString& scenario, const QStringList& arguments = {}) {
    return runProgram(arguments, programEnvironment(scenario));
}

// Removes what could lead the child to a display or choose its platform, so that a test adds back
// just the settings it is about.
QProcessEnvironment withoutDisplay(const QString& scenario) {
    QProcessEnvironment environment = programEnvironment(scenario);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                             "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP"})
        environment.remove(name);
    return environment;
}

// An X display name that no server answers on.
QString deadDisplay() {
    // A number is free when it has neither a lock file nor a socket: if only /tmp/.X200-lock
    // exists, the result is ":201".
    for (int number = 200;; ++number)
        if (!QFile::exists(QString("/tmp/.X%1-lock").arg(number)) &&
            !QFile::exists(QString("/tmp/.X11-unix/X%1").arg(number)))
            return QString(":%1").arg(number);
}

// An X server of our own for the tray case. It picks a free display number itself and writes it
// to its standard output once it listens: a number chosen here could be taken meanwhile by a copy
// of the suite running beside this one, whose server this test would then use.
class XServer {
public:
    XServer() {
        // A missing Xvfb and one that does not start both leave display_ empty, which the test
        // takes as its reason to skip.
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty())
            return;
        server_.start(xvfb, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        QByteArray number;
        // The number may arrive in pieces, so only the newline shows that it is whole: "1" could
        // be the start of "12". The wait also fails when the server exits, which ends the loop.
        while (!number.contains('\n') && server_.waitForReadyRead(20000))
            number += server_.readAllStandardOutput();
        if (number.contains('\n'))
            display_ = ':' + QString::fromLatin1(number.trimmed());
    }
    ~XServer() {
        // Waits for the server to go, so that QProcess is not destroyed with it running. Where it
        // was never started, both calls return at once.
        server_.terminate();
        server_.waitForFinished();
    }
    const QString& display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};

// Whether trayer's panel window has embedded a window of the program (its tray icon).
bool trayHoldsIconOf(const QProcessEnvironment& environment, const QString& programName) {
    QProcess query;
    query.setProcessEnvironment(environment);
    query.start("xwininfo", {"-root", "-tree"});
    query.waitForFinished();
    const QStringList tree = lines(query.readAllStandardOutput());
    // The panel is known by its window class in xwininfo's listing. Until it appears the answer is
    // false, and the caller asks again.
    const auto panel = std::find_if(tree.begin(), tree.end(), [](const QString& line) {
        return line.contains(QLatin1String("(\"panel\" \"trayer\")"));
    });
    if (panel == tree.end())
        return false;
    const auto indentOf = [](const QString& line) {
        return line.indexOf(QRegularExpression("\\S"));
    };
    // Deeper indentation means a window inside the one above. The walk stops at the first line
    // indented no deeper than the panel, so the program's main window elsewhere in the tree does
    // not count as an icon.
    for (auto line = panel + 1; line != tree.end() && indentOf(*line) > indentOf(*panel); ++line)
        if (line->contains('"' + programName + '"'))
            return true;
    return false;
}

} // namespace

// QtTest runs each private slot as a test, except the one ending in _data, which supplies the rows
// for the slot of the same name.
class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void argumentsReachQtUnchanged();
    void launchReportsTheSetupAndExecStatus();
    void quitShortcutEndsTheProgram();
    void closingTheWindowWithoutTrayEndsTheProgram();
    void tickHeldByANoticeBeforeTheLoopComesOnceFromTheLoop();
    void noDisplayGivesOneLineAndStatusOne_data();
    void noDisplayGivesOneLineAndStatusOne();
    void trayThatStartsLateKeepsTheProgramReachable();
};

// The operand with a space must stay one argument: split up, it would come back as "operand|x|y".
void ApplicationTest::argumentsReachQtUnchanged() {
    // Only "-platform offscreen" on the command line makes the program start without a display.
    // (An option that neither the program nor Qt knows is a usage error, before Qt starts.)
    const Run run =
        runProgram({"-platform", "offscreen", "operand", "x y"}, withoutDisplay("report"));
    QCOMPARE(run.value("platform"), QString("offscreen"));
    QCOMPARE(run.value("arguments"), QString("operand|x y"));
}

void ApplicationTest::launchReportsTheSetupAndExecStatus() {
    const Run run = runProgram("report");
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 7);
    QCOMPARE(run.out.count("launched"), 1);
    QCOMPARE(run.value("windowActions"), QString("Run at Startup|Don't Run at Startup|-|Quit"));
    QCOMPARE(run.value("contextMenu"), QString("actions"));
    QCOMPARE(run.value("quitShortcut"), QString("Ctrl+Q"));
    QCOMPARE(run.value("trayMenu"),
             QString("Show Clock|-|Run at Startup|Don't Run at Startup|-|Quit"));
    QCOMPARE(run.value("iconSizesAsRendered"), QString("16 24 32 48 64"));
}

void ApplicationTest::quitShortcutEndsTheProgram() {
    const Run run = runProgram("quitKey");
    // Checked before the exit code, so that a failure prints what the child reported and not just
    // 99.
    QVERIFY2(!run.out.contains("watchdog"), qPrintable(run.out.join('\n')));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.count("launched"), 1);
}

void ApplicationTest::closingTheWindowWithoutTrayEndsTheProgram() {
    // The offscreen platform has no system tray.
    const Run run = runProgram("closeWindow");
    QVERIFY2(!run.out.contains("watchdog"), qPrintable(run.out.join('\n')));
    QCOMPARE(run.exitCode, 0);
}

void ApplicationTest::tickHeldByANoticeBeforeTheLoopComesOnceFromTheLoop() {
    const Run run = runProgram("noticeBeforeLoop");
    QVERIFY2(!run.out.contains("watchdog"), qPrintable(run.out.join('\n')));
    QCOMPARE(run.value("ticksWhileOpen"), QString("0"));
    // The notice is titled with the program's window title, not its executable's name.
    QCOMPARE(run.value("noticeTitle"), QString("Launch Probe"));
    const QStringList ticks = run.value("ticks").split(' ');
    // A missing "ticks" line splits into one empty string. This check then leaves the test before
    // ticks[2] is read.
    QCOMPARE(ticks.size(), 3);
    // Level 1 is the main event loop itself, not a loop nested in the launch.
    for (const QString& tick : ticks)
        QCOMPARE(tick.section('@', 0, 0), QString("1"));
    // The held tick comes at once; the next ones keep to the period, with no catch-up run.
    QVERIFY2(ticks[0].section('@', 1).toInt() < 40, qPrintable(ticks.join(' ')));
    // The held tick comes near 0, the second within a period and the third a full period later, as
    // in "1@0 1@40 1@90". Ticks made up in a burst, as in "1@0 1@1 1@2", fail here.
    QVERIFY2(ticks[2].section('@', 1).toInt() >= 50, qPrintable(ticks.join(' ')));
}

// Each row gives the command line, the NAME=value settings added to an environment without a
// display, and the message expected after the program's name.
void ApplicationTest::noDisplayGivesOneLineAndStatusOne_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("message");
    const QString unset = "cannot open a display: set DISPLAY or WAYLAND_DISPLAY";
    const QString dead = deadDisplay();
    const QString unanswered = "cannot open the X display " + dead;
    QTest::newRow("no arguments") << QStringList{} << QStringList{} << unset;
    QTest::newRow("-platform without a name") << QStringList{"-platform"} << QStringList{} << unset;
    QTest::newRow("X11 chosen, no DISPLAY")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=xcb"} << unset;
    QTest::newRow("DISPLAY where no server is")
        << QStringList{} << QStringList{"DISPLAY=" + dead} << unanswered;
    QTest::newRow("-platform xcb with options, no server")
        << QStringList{"-platform", "xcb:nograb"} << QStringList{"DISPLAY=" + dead} << unanswered;
    QTest::newRow("-display where no server is")
        << QStringList{"-display", dead} << QStringList{} << unanswered;
    QTest::newRow("Wayland session on GNOME, where Qt keeps X11")
        << QStringList{}
        << QStringList{"DISPLAY=" + dead, "XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=GNOME"}
        << unanswered;
    const QString noCompositor = "orvanta-no-compositor";
    const QString unansweredWayland = "cannot connect to the Wayland display " + noCompositor;
    QTest::newRow("Wayland chosen, no compositor")
        << QStringList{}
        << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=" + noCompositor}
        << unansweredWayland;
    QTest::newRow("-platform wayland-egl, no compositor")
        << QStringList{"-platform", "wayland-egl"} << QStringList{"WAYLAND_DISPLAY=" + noCompositor}
        << unansweredWayland;
    // Without a name for the display there is none to report as unanswered, so the message is the
    // one for nothing set.
    QTest::newRow("Wayland chosen, no display named")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=wayland"} << unset;
    // The session type decides which of two dead displays is named: here the Wayland one, while
    // the GNOME row above names the X display.
    QTest::newRow("Wayland session, neither display answers")
        << QStringList{}
        << QStringList{"DISPLAY=" + dead, "XDG_SESSION_TYPE=wayland",
                       "WAYLAND_DISPLAY=" + noCompositor}
        << unansweredWayland;
    QTest::newRow("compositor alone, not answering")
        << QStringList{} << QStringList{"WAYLAND_DISPLAY=" + noCompositor} << unansweredWayland;
}

void ApplicationTest::noDisplayGivesOneLineAndStatusOne() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, variables);
    QFETCH(QString, message);
    QProcessEnvironment environment = withoutDisplay("report");
    // Splits at the first '=' only: "DISPLAY=:200" gives the name DISPLAY and the value ":200".
    for (const QString& variable : variables)
        environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
    const Run run = runProgram(arguments, environment);
    // Qt aborts when it cannot open a display, which would show as a crash; a normal exit means
    // the program noticed first.
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(!run.out.contains("launched"));
    QCOMPARE(run.err.size(), 1);
    QCOMPARE(run.err.front(),
             QFileInfo(QCoreApplication::applicationFilePath()).fileName() + ": " + message);
}

void ApplicationTest::trayThatStartsLateKeepsTheProgramReachable() {
    const QString trayer = QStandardPaths::findExecutable("trayer");
    if (trayer.isEmpty() || QStandardPaths::findExecutable("xwininfo").isEmpty())
        QSKIP("trayer or xwininfo is not installed");
    // Declared before the two processes that use it, so it is destroyed after them.
    const XServer server;
    if (server.display().isEmpty())
        QSKIP("Xvfb is not installed or does not start");
    QProcessEnvironment environment = programEnvironment("tray");
    environment.insert("DISPLAY", server.display());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.remove("WAYLAND_DISPLAY");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath());
    // The first output shows that the program is up before there is any tray. Nothing is read
    // here; the text stays buffered for the loop below.
    QVERIFY(program.waitForReadyRead(10000));

    // The panel starts after the program, as it often does in a login session.
    QTest::qWait(500);
    QProcess panel;
    panel.setProcessEnvironment(environment);
    panel.start(trayer, {});
    QByteArray output;
    // Also ends when the program exits or is silent for 10 s. The test goes on all the same, and
    // the checks at the end report it.
    while (!output.contains("trayAvailable") && program.waitForReadyRead(10000))
        output += program.readAllStandardOutput();
    // The program closes its window 1.5 s after it saw the tray, and ends 0.7 s later.
    const bool iconInPanel = QTest::qWaitFor(
        [&] { return trayHoldsIconOf(environment, QFileInfo(program.program()).fileName()); },
        2000);
    // Both processes are ended before any result is checked, since a failing QVERIFY returns from
    // the test at once.
    Run run = finish(program);
    panel.terminate();
    panel.waitForFinished();
    run.out = lines(output) + run.out;

    QVERIFY(iconInPanel);
    QVERIFY2(run.out.contains("trayAvailable"), qPrintable(run.out.join('\n')));
    // The line itself shows that the program outlived the closing, and the 0 that its window was
    // really hidden; the next check shows that the tray menu brings it back.
    QVERIFY2(run.out.contains("aliveAfterClose visible=0"), qPrintable(run.out.join('\n')));
    QVERIFY(run.out.contains("showClock visible=1"));
    QCOMPARE(run.exitCode, 0);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(scenarioVariable))
        return applicationMain(argc, argv, orvanta::clockApplication);
    // The tests themselves show nothing, so an application without a GUI is enough and the suite
    // needs no display of its own.
    QCoreApplication application(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
