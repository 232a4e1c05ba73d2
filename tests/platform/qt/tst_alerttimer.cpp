// Modal notices and the run loop's timers: the notice's text and buttons, and the promise that
// no tick runs while a notice is open, that a held tick comes once, from the event loop.

#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/Timer.h"
#include "platform/qt/Backend.h"
#include "tests/support/NoticeDismisser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace platform;
using orvanta::testing::NoticeDismisser;
using orvanta::testing::SeenNotice;

namespace {

constexpr double tickSeconds = 0.05;

int runNotice(const char* text, std::initializer_list<const char*> buttons) {
    Alert alert;
    alert.setMessageText(text);
    for (const char* title : buttons)
        alert.addButtonWithTitle(title);
    return alert.runModal();
}

} // namespace

class AlertTimerTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { BackendAccess::state(application_).runLoop.invalidateTimers(); }

    void noticeShowsItsTextWithLineBreaks();
    void noticeShowsItsInformativeTextAsWritten();
    void noticeReturnsTheChosenButton_data();
    void noticeReturnsTheChosenButton();
    void noticeIsWideEnoughForItsTitle_data();
    void noticeIsWideEnoughForItsTitle();
    void firstTickComesOneIntervalAfterScheduling();
    void oneShotTimerFiresOnce();
    void noTickWhileANoticeIsOpen();
    void heldTickComesOnceFromTheEventLoop();
    void tickThatOpensANoticeIsNotRepeatedMeanwhile();
    void nestedNoticesReleaseTicksAfterTheLast();
    void noTickWhileAMenuIsOpen_data();
    void noTickWhileAMenuIsOpen();

private:
    // What applicationMain makes: the timers and notices run under it.
    Application application_;
};

void AlertTimerTest::noticeShowsItsTextWithLineBreaks() {
    NoticeDismisser closer(NoticeDismisser::closingOnceAfter(20));
    QCOMPARE(runNotice("Thank you!\r\n\r\nThe event has begun.\r\n\r\n<b>Bye</b>", {"OK"}), 0);
    QCOMPARE(closer.last().text, QString("Thank you!\n\nThe event has begun.\n\n<b>Bye</b>"));
    QCOMPARE(closer.last().format, Qt::PlainText);
    QCOMPARE(closer.last().modality, Qt::ApplicationModal);
    QCOMPARE(closer.last().buttonTitles, QStringList{"OK"});
}

// The explanation below the message is plain text too: a folder named like markup stays its name.
void AlertTimerTest::noticeShowsItsInformativeTextAsWritten() {
    NoticeDismisser closer(NoticeDismisser::closingOnceAfter(20));
    Alert alert;
    alert.setMessageText("It failed.");
    alert.setInformativeText("The folder ~/<b>x</b>\r\nis full.");
    alert.addButtonWithTitle("OK");
    QCOMPARE(alert.runModal(), 0);
    QCOMPARE(closer.last().text, QString("It failed."));
    QCOMPARE(closer.last().informativeText, QString("The folder ~/<b>x</b>\nis full."));
    QCOMPARE(closer.last().informativeFormat, Qt::PlainText);
    QCOMPARE(closer.last().buttonTitles, QStringList{"OK"});
}

void AlertTimerTest::noticeReturnsTheChosenButton_data() {
    QTest::addColumn<int>("pressed");
    QTest::newRow("first") << 0;
    QTest::newRow("second") << 1;
    QTest::newRow("third") << 2;
}

void AlertTimerTest::noticeReturnsTheChosenButton() {
    QFETCH(int, pressed);
    // QMessageBox orders buttons by role; find the pressed one by its title.
    const QStringList titles{"Add", "Remove", "Cancel"};
    NoticeDismisser::Options pressing;
    pressing.pollMilliseconds = 10;
    pressing.once = true;
    pressing.press = [&](const SeenNotice& notice) {
        return notice.buttonTitles.indexOf(titles[pressed]);
    };
    const NoticeDismisser notices(pressing);
    QCOMPARE(runNotice("Which?", {"Add", "Remove", "Cancel"}), pressed);
    QCOMPARE(notices.last().defaultTitle, QString("Add"));
}

void AlertTimerTest::noticeIsWideEnoughForItsTitle_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("short text, long title") << "Orvanta 2016 Countdown Clock"
                                            << "Added to the programs that start at login.";
    QTest::newRow("one word") << "Orvanta 2016 Countdown Clock"
                              << "OK";
    // Qt keeps a box within the screen (800 pixels offscreen): a long title that still fits.
    QTest::newRow("long title") << QString(36, QChar('W')) << "Done";
}

// The title bar's text is drawn by the window manager; the box makes room for it in a bold
// font, so at least that much must be there.
void AlertTimerTest::noticeIsWideEnoughForItsTitle() {
    QFETCH(QString, title);
    QFETCH(QString, text);
    const QString previous = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(title);
    NoticeDismisser closer(NoticeDismisser::closingOnceAfter(20));
    runNotice(text.toUtf8().constData(), {"OK"});
    QGuiApplication::setApplicationDisplayName(previous);
    QFont bold = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    bold.setBold(true);
    QVERIFY2(closer.last().width > QFontMetrics(bold).horizontalAdvance(title),
             qPrintable(QString("%1 pixels wide").arg(closer.last().width)));
}

void AlertTimerTest::firstTickComesOneIntervalAfterScheduling() {
    int ticks = 0;
    qint64 firstTickAfter = -1;
    QElapsedTimer clock;
    clock.start();
    Timer::scheduledTimerWithTimeInterval(
        tickSeconds,
        [&] {
            if (++ticks == 1)
                firstTickAfter = clock.elapsed();
        },
        true);
    QCoreApplication::processEvents();
    QCOMPARE(ticks, 0);
    // At least: the counter keeps growing, and a loaded machine may run two ticks between polls.
    QTRY_VERIFY(ticks >= 3);
    QVERIFY(firstTickAfter >= 45);
}

void AlertTimerTest::oneShotTimerFiresOnce() {
    int ticks = 0;
    Timer::scheduledTimerWithTimeInterval(
        tickSeconds, [&] { ++ticks; }, false);
    QTRY_COMPARE(ticks, 1);
    QTest::qWait(int(4 * tickSeconds * 1000));
    QCOMPARE(ticks, 1);
}

void AlertTimerTest::noTickWhileANoticeIsOpen() {
    int ticks = 0;
    int ticksWhileOpen = 0;
    bool open = false;
    Timer::scheduledTimerWithTimeInterval(
        tickSeconds,
        [&] {
            ++ticks;
            ticksWhileOpen += open;
        },
        true);
    NoticeDismisser closer(NoticeDismisser::closingOnceAfter(int(8 * tickSeconds * 1000)));
    open = true;
    runNotice("A notice", {"OK"});
    open = false;
    QCOMPARE(ticksWhileOpen, 0);
    QTRY_VERIFY(ticks >= 2);
    QCOMPARE(ticksWhileOpen, 0);
}

void AlertTimerTest::heldTickComesOnceFromTheEventLoop() {
    // A longer period than the other tests use, and a notice closed half-way between two ticks, so
    // that a loaded machine cannot make the next regular tick fall due at the moment of closing.
    constexpr double period = 4 * tickSeconds;
    int ticks = 0;
    bool insideNoticeCaller = false;
    bool tickedInsideNoticeCaller = false;
    Timer::scheduledTimerWithTimeInterval(
        period,
        [&] {
            ++ticks;
            tickedInsideNoticeCaller = tickedInsideNoticeCaller || insideNoticeCaller;
        },
        true);
    // Eight periods fall due while the notice is open.
    NoticeDismisser closer(NoticeDismisser::closingOnceAfter(int(8.5 * period * 1000)));
    insideNoticeCaller = true;
    runNotice("A notice", {"OK"});
    QElapsedTimer sinceClosing;
    sinceClosing.start();
    QCOMPARE(ticks, 0);
    insideNoticeCaller = false;

    // Regular ticks fall due half a period after closing and every period from then on; a loaded
    // machine may be late enough for some of them to come already.
    const auto heldAndRegularTicks = [&] {
        return 1 + int(double(sinceClosing.elapsed()) / (period * 1000) + 0.5);
    };
    QCoreApplication::processEvents();
    QVERIFY2(ticks >= 1 && ticks <= heldAndRegularTicks(),
             qPrintable(QString("%1 ticks").arg(ticks)));
    QVERIFY(!tickedInsideNoticeCaller);
    // No catch-up of the eight periods held: one tick for them, then the regular ones.
    QTest::qWait(int(1.5 * period * 1000));
    QVERIFY2(ticks <= heldAndRegularTicks(), qPrintable(QString("%1 ticks").arg(ticks)));
}

// As the clock's event-begun notice does: shown once, remembered only after it is dismissed.
void AlertTimerTest::tickThatOpensANoticeIsNotRepeatedMeanwhile() {
    int ticks = 0;
    bool notified = false;
    int noticesShown = 0;
    int noticesOpen = 0;
    int mostNoticesOpen = 0;
    Timer::scheduledTimerWithTimeInterval(
        tickSeconds,
        [&] {
            ++ticks;
            if (notified)
                return;
            ++noticesShown;
            mostNoticesOpen = std::max(mostNoticesOpen, ++noticesOpen);
            NoticeDismisser closer(NoticeDismisser::closingOnceAfter(int(6 * tickSeconds * 1000)));
            runNotice("The event has begun.", {"OK"});
            --noticesOpen;
            notified = true;
        },
        true);
    QTRY_VERIFY(ticks >= 3);
    QCOMPARE(noticesShown, 1);
    QCOMPARE(mostNoticesOpen, 1);
}

void AlertTimerTest::nestedNoticesReleaseTicksAfterTheLast() {
    int ticks = 0;
    Timer::scheduledTimerWithTimeInterval(
        tickSeconds, [&] { ++ticks; }, true);
    QTimer inner;
    inner.setSingleShot(true);
    std::unique_ptr<NoticeDismisser> innerCloser;
    int ticksWhenInnerClosed = -1;
    QObject::connect(&inner, &QTimer::timeout, [&] {
        innerCloser = std::make_unique<NoticeDismisser>(
            NoticeDismisser::closingOnceAfter(int(3 * tickSeconds * 1000)));
        runNotice("Inner", {"OK"});
        ticksWhenInnerClosed = ticks;
    });
    inner.start(int(2 * tickSeconds * 1000));
    NoticeDismisser outerCloser(NoticeDismisser::closingOnceAfter(int(8 * tickSeconds * 1000)));
    runNotice("Outer", {"OK"});
    QCOMPARE(ticksWhenInnerClosed, 0);
    QCOMPARE(ticks, 0);
    QTRY_VERIFY(ticks >= 1);
}

void AlertTimerTest::noTickWhileAMenuIsOpen_data() {
    QTest::addColumn<bool>("blocking");
    // popup() returns at once, as the window's context menu is opened; exec() runs its own loop,
    // as a menu opened from the keyboard may.
    QTest::newRow("popup") << false;
    QTest::newRow("exec") << true;
}

// A menu being tracked holds ticks as a notice does: none while it is open, one when it closes.
void AlertTimerTest::noTickWhileAMenuIsOpen() {
    QFETCH(bool, blocking);
    int ticks = 0;
    int ticksWhileOpen = 0;
    QMenu menu;
    menu.addAction("Quit");
    Timer::scheduledTimerWithTimeInterval(
        tickSeconds,
        [&] {
            ++ticks;
            ticksWhileOpen += menu.isVisible();
        },
        true);
    int ticksWhenClosed = -1;
    QTimer::singleShot(int(8 * tickSeconds * 1000), &menu, [&] {
        ticksWhenClosed = ticks;
        menu.close();
    });
    if (blocking)
        menu.exec(QPoint(10, 10));
    else
        menu.popup(QPoint(10, 10));
    QTRY_VERIFY(ticksWhenClosed >= 0);
    QCOMPARE(ticksWhenClosed, 0);
    QTRY_VERIFY(ticks >= 1);
    QCOMPARE(ticksWhileOpen, 0);
}

QTEST_MAIN(AlertTimerTest)
#include "tst_alerttimer.moc"
