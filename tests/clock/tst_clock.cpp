// The clock controller through the real platform layer on the offscreen platform: the countdown's
// texts and log line for each interval, the event-begun notice, the launch sequence, ownership.

#include "tests/support/LogCapture.h"
#include "tests/support/NoticeDismisser.h"

#include "clock/AppDelegate.h"
#include "editions/Profiles.h"
#include "platform/Application.h"
#include "platform/ClassRegistry.h"
#include "platform/Date.h"
#include "platform/LoadedInterface.h"
#include "platform/TextField.h"
#include "platform/Window.h"

#include <QApplication>
#include <QWidget>
#include <QtTest>

#include <cfloat>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

using orvanta::AppDelegate;
using orvanta::EditionProfile;
using orvanta::testing::LogCapture;
using orvanta::testing::NoticeDismisser;
using orvanta::testing::SeenNotice;

namespace {

// Drives the clock controller through a loaded interface file and checks what a user or the log
// would see. LoadedClock registers AppDelegate with a profile and loads the file, which creates
// the controller and connects its window and fields. A test then overrides the current time,
// starts the log capture and, where a notice may open, the notice dismisser, and calls the launch
// or updateLoop, since a tick logs and may open its notice within that call. ReleaseLog and
// tracked serve the ownership tests by recording the order in which references are given up.
const EditionProfile& profileOf(int edition) {
    return edition == 2015 ? orvanta::edition2015Profile : orvanta::edition2016Profile;
}

// The event instants, in seconds since 1970, that the two date texts name.
double instantOf(int edition) {
    // Written as plain numbers instead of being parsed from the profiles, so a wrong reading of a
    // date text shows up as a wrong interval. 1430136000 is 12:00 UTC on 27 April 2015 and
    // 1456761600 is 16:00 UTC on 29 February 2016.
    return edition == 2015 ? 1430136000.0 : 1456761600.0;
}

// A clock as a program has it: the interface file creates the controller of the registered
// class with the given profile and connects its window and fields.
class LoadedClock {
public:
    explicit LoadedClock(const EditionProfile& profile)
        : registration_("AppDelegate", AppDelegate::describe(profile).build()),
          interface_(platform::LoadedInterface::load(":/tests/clock/Clock.ui")) {}

    // Tests verify this first, because the accessors below dereference the interface and the
    // controller without checking. It covers both a file that did not load and a controller of
    // another class.
    bool loaded() const {
        return interface_ && dynamic_cast<AppDelegate*>(interface_->delegate()) != nullptr;
    }
    // The cast to a reference throws std::bad_cast if the controller is of another class, so it
    // relies on loaded() having been true.
    AppDelegate& delegate() const { return dynamic_cast<AppDelegate&>(*interface_->delegate()); }
    std::shared_ptr<platform::Window> window() const { return interface_->window(); }
    std::shared_ptr<platform::TextField> field(std::string_view name) const {
        return interface_->textField(name);
    }
    // The days, hours and minutes texts.
    QStringList texts() const { return {text("days"), text("hours"), text("minutes")}; }
    // Gives null when no top-level widget has the name. The platform window is a wrapper, so
    // visibility and size limits are read from this Qt widget instead.
    QWidget* windowWidget() const {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("window"))
                return widget;
        return nullptr;
    }

private:
    // Requires that the interface has a field of this name, since the result is dereferenced at
    // once.
    QString text(std::string_view name) const {
        return QString::fromStdString(field(name)->stringValue());
    }

    // Declared before the interface so that the class is registered when the file loads and is
    // withdrawn only after the interface has been destroyed.
    platform::ClassRegistration registration_;
    std::unique_ptr<platform::LoadedInterface> interface_;
};

// The texts of a tick that shows zeros: the 2016 edition leaves minutes as they were.
QStringList zerosOf(int edition, const QStringList& before) {
    return {QStringLiteral("000"), QStringLiteral("00"),
            edition == 2015 ? QStringLiteral("00") : before.at(2)};
}

// The length is passed along with the data, so the text need not end in a null character. Its CR
// LF pairs become single line feeds, the form in which the shown notice is compared.
QString noticeShownFor(int edition) {
    return QString::fromLatin1(profileOf(edition).noticeText.data(),
                               static_cast<qsizetype>(profileOf(edition).noticeText.size()))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Records `name` when the last owner of the returned reference to `object` lets go, then
// calls `atRelease`.
struct ReleaseLog {
    // Names are appended as references are released, so the list also gives the order.
    QStringList names;
    std::function<void()> atRelease;
};

// Returns a second, independent owner of the same address. Its deleter deletes nothing: it logs
// the name, and the captured `object` keeps the real one alive meanwhile. Because get() gives the
// original address, tests can compare the pointers directly. The log is captured by reference and
// must outlive every copy of the result.
template <class T>
std::shared_ptr<T> tracked(const std::shared_ptr<T>& object, const QString& name, ReleaseLog& log) {
    return std::shared_ptr<T>(
        object.get(),
        [object, name, &log](T*) {
            log.names << name;
            if (log.atRelease)
                log.atRelease();
        });
}

} // namespace

// One object of this class serves all the slots, so application_ is shared between tests and a
// test that removes it has to put it back. Everything else a test needs is local to it.
class ClockTest : public QObject {
    Q_OBJECT

private slots:
    void tickShowsTheRemainingTime_data();
    void tickShowsTheRemainingTime();
    void tickPastThe32BitCountsStaysDefined_data();
    void tickPastThe32BitCountsStaysDefined();
    void launchBeforeTheEventCountsDownAndShowsTheFixedWindow();
    void launchAfterTheEventNoticesOnceBeforeShowingTheWindow_data();
    void launchAfterTheEventNoticesOnceBeforeShowingTheWindow();
    void zeroIntervalCountsAndTheNextNegativeTickNotices();
    void missingWindowAndFieldsAreSkipped();
    void launchWithoutAnApplicationStillShowsTheWindow();
    void unreadableDateTextGivesZeroOnEveryTick();
    void timerTicksEveryPeriodAndNeverAfterTheController();
    void ownersHoldTheNewObjectBeforeGivingUpTheOld();
    void destructionGivesUpMinutesHoursDaysThenTheEventDate();
    void windowReferenceDoesNotOutliveTheWindow();

private:
    // What applicationMain makes, which launching activates and the timers and notices run under.
    std::optional<platform::Application> application_{std::in_place};
};

void ClockTest::tickShowsTheRemainingTime_data() {
    QTest::addColumn<int>("edition");
    QTest::addColumn<double>("interval");
    QTest::addColumn<QString>("log");
    QTest::addColumn<bool>("begun");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("minutes");

    // One table serves both editions. The minutes column holds what the 2015 edition shows; for
    // 2016 the test replaces it with the interface's own text.
    struct Row {
        double interval;
        const char* log;
        bool begun;
        const char* days;
        const char* hours;
        const char* minutes;
    };
    // The values sit on either side of each unit's boundary. 59.999 must stay at 00 minutes, so
    // fractions are cut and not rounded, and 90061.5 is 86400 + 3600 + 60 + 1.5, one of each unit.
    // Days are padded to three digits but grow to four at 1000. The row at -0.0000004 logs as
    // -0.000000 yet counts as begun, so the sign decides and not the printed value.
    static constexpr Row rows[] = {
        {0, "interval: 0.000000", false, "000", "00", "00"},
        {0.5, "interval: 0.500000", false, "000", "00", "00"},
        {59, "interval: 59.000000", false, "000", "00", "00"},
        {59.999, "interval: 59.999000", false, "000", "00", "00"},
        {60, "interval: 60.000000", false, "000", "00", "01"},
        {3599, "interval: 3599.000000", false, "000", "00", "59"},
        {3600, "interval: 3600.000000", false, "000", "01", "00"},
        {86399, "interval: 86399.000000", false, "000", "23", "59"},
        {86399.999, "interval: 86399.999000", false, "000", "23", "59"},
        {86400, "interval: 86400.000000", false, "001", "00", "00"},
        {90061.5, "interval: 90061.500000", false, "001", "01", "01"},
        {8640000, "interval: 8640000.000000", false, "100", "00", "00"},
        {86400000, "interval: 86400000.000000", false, "1000", "00", "00"},
        {-0.0000004, "interval: -0.000000", true, "000", "00", "00"},
        {-1, "interval: -1.000000", true, "000", "00", "00"},
        {-86400, "interval: -86400.000000", true, "000", "00", "00"},
    };
    for (const int edition : {2016, 2015})
        for (const Row& row : rows)
            QTest::addRow("%d %s", edition, row.log)
                << edition << row.interval << row.log << row.begun << row.days << row.hours
                << row.minutes;
}

void ClockTest::tickShowsTheRemainingTime() {
    QFETCH(int, edition);
    QFETCH(double, interval);
    QFETCH(QString, log);
    QFETCH(bool, begun);
    QFETCH(QString, days);
    QFETCH(QString, hours);
    QFETCH(QString, minutes);

    LoadedClock clock(profileOf(edition));
    QVERIFY(clock.loaded());
    // Taken before the tick, these are the texts the file starts with. They later show what the
    // notice found on screen and what the 2016 minutes field must keep.
    const QStringList interfaceTexts = clock.texts();
    clock.delegate().setEventDate(platform::Date::dateWithString(profileOf(edition).eventDateText));
    // Near these instants neighbouring doubles are about 0.00000024 apart, so the interval can
    // differ slightly from the row's value. The error is too small to change the six logged
    // decimals, and the smallest negative row stays below zero.
    platform::ScopedNowOverride now(instantOf(edition) - interval);
    QStringList textsAtNotice;
    // The callback copies the texts while the notice is up. Comparing them with the interface's
    // texts proves that the notice comes before the fields are set to zero.
    NoticeDismisser notices([&](const SeenNotice&) { textsAtNotice = clock.texts(); });
    LogCapture capture;

    clock.delegate().updateLoop();

    // Comparing whole lists also proves that one tick logs exactly one interval.
    QCOMPARE(capture.intervalMessages(), QStringList{log});
    QCOMPARE(notices.count(), begun ? 1 : 0);
    if (begun) {
        QCOMPARE(notices.texts().constFirst(), noticeShownFor(edition));
        QCOMPARE(notices.buttonTitles().constFirst(), QStringList{QStringLiteral("OK")});
        QCOMPARE(textsAtNotice, interfaceTexts);
        QVERIFY(clock.delegate().notified());
    }
    const QString expectedMinutes = edition == 2015 ? minutes : interfaceTexts.at(2);
    QCOMPARE(clock.texts(), (QStringList{days, hours, expectedMinutes}));
}

void ClockTest::tickPastThe32BitCountsStaysDefined_data() {
    QTest::addColumn<double>("interval");
    QTest::addColumn<bool>("begun");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("minutes");

    constexpr double infinity = std::numeric_limits<double>::infinity();
    // 24,856 days are 2147558400 seconds, already above the signed 32-bit limit of 2147483647. A
    // tenth of a second less must still show 24855 days, 23 hours and 59 minutes.
    QTest::newRow("last interval below 24,856 days") << 2147558399.9 << false << "24855"
                                                     << "23"
                                                     << "59";
    QTest::newRow("24,856 days") << 2147558400.0 << false << "24856"
                                 << "00"
                                 << "00";
    // 2^31 days is one more than a signed 32-bit day count can hold; the extra 3661 seconds are
    // one hour, one minute and one second.
    QTest::newRow("2^31 days, 1 h, 1 min")
        << 2147483648.0 * 86400.0 + 3661.0 << false << "2147483648"
        << "01"
        << "01";
    // This is 2^63 - 1024, the largest double below 2^63. After 106751991167300 whole days 54784
    // seconds remain, which is 15 hours, 13 minutes and 4 seconds.
    QTest::newRow("largest below 2^63 s") << 9223372036854774784.0 << false << "106751991167300"
                                          << "15"
                                          << "13";
    // From 2^63 s on the count stays at the longest interval whole seconds hold in 64 bits.
    QTest::newRow("2^63 s") << 9223372036854775808.0 << false << "106751991167300"
                            << "15"
                            << "30";
    QTest::newRow("DBL_MAX") << DBL_MAX << false << "106751991167300"
                             << "15"
                             << "30";
    QTest::newRow("+inf") << infinity << false << "106751991167300"
                          << "15"
                          << "30";
    // NaN is neither below zero nor a usable count, so it shows zeros and opens no notice, unlike
    // the negative rows that follow.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << false << "000"
                         << "00"
                         << "00";
    QTest::newRow("-DBL_MAX") << -DBL_MAX << true << "000"
                              << "00"
                              << "00";
    QTest::newRow("-inf") << -infinity << true << "000"
                          << "00"
                          << "00";
}

void ClockTest::tickPastThe32BitCountsStaysDefined() {
    QFETCH(double, interval);
    QFETCH(bool, begun);
    QFETCH(QString, days);
    QFETCH(QString, hours);
    QFETCH(QString, minutes);

    LoadedClock clock(orvanta::edition2015Profile);
    QVERIFY(clock.loaded());
    // An instant at 0 makes the interval exactly the negated "now".
    clock.delegate().setEventDate(std::make_shared<const platform::Date>(0.0));
    platform::ScopedNowOverride now(-interval);
    NoticeDismisser notices;
    LogCapture capture;

    clock.delegate().updateLoop();

    const QStringList messages = capture.intervalMessages();
    QCOMPARE(messages.size(), 1);
    // How NaN is printed, sign included, depends on the C library, so for that row only the number
    // of messages is checked.
    if (!qIsNaN(interval))
        QCOMPARE(messages.constFirst(), QString::asprintf("interval: %f", interval));
    QCOMPARE(notices.count(), begun ? 1 : 0);
    QCOMPARE(clock.texts(), (QStringList{days, hours, minutes}));
}

void ClockTest::launchBeforeTheEventCountsDownAndShowsTheFixedWindow() {
    LoadedClock clock(orvanta::edition2015Profile);
    QVERIFY(clock.loaded());
    AppDelegate& delegate = clock.delegate();
    // Loading must connect the controller to the very objects the interface hands out; these
    // compare pointers, not texts.
    QCOMPARE(delegate.window(), clock.window());
    QCOMPARE(delegate.days(), clock.field("days"));
    QCOMPARE(delegate.hours(), clock.field("hours"));
    QCOMPARE(delegate.minutes(), clock.field("minutes"));
    // 2 days, 3 hours and 4 minutes are 172800 + 10800 + 240 = 183840 seconds, the interval
    // expected in the log.
    platform::ScopedNowOverride now(instantOf(2015) - (2 * 86400.0 + 3 * 3600.0 + 4 * 60.0));
    NoticeDismisser notices;
    LogCapture capture;

    delegate.applicationDidFinishLaunching(platform::Notification{});

    QCOMPARE(notices.count(), 0);
    QCOMPARE(capture.intervalMessages(), QStringList{QStringLiteral("interval: 183840.000000")});
    QCOMPARE(clock.texts(), (QStringList{"002", "03", "04"}));
    // The test never sets a date, so this shows that launching reads it from the profile.
    QCOMPARE(delegate.eventDate()->timeIntervalSince1970(), instantOf(2015));
    QVERIFY(!delegate.notified());
    QWidget* window = clock.windowWidget();
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    // Minimum and maximum both equal the current size, which is what keeps the user from resizing
    // the window.
    QCOMPARE(window->minimumSize(), window->size());
    QCOMPARE(window->maximumSize(), window->size());
    QVERIFY(clock.window()->isMovableByWindowBackground());
}

void ClockTest::launchAfterTheEventNoticesOnceBeforeShowingTheWindow_data() {
    QTest::addColumn<int>("edition");
    QTest::newRow("2016") << 2016;
    QTest::newRow("2015") << 2015;
}

void ClockTest::launchAfterTheEventNoticesOnceBeforeShowingTheWindow() {
    QFETCH(int, edition);
    LoadedClock clock(profileOf(edition));
    QVERIFY(clock.loaded());
    const QStringList interfaceTexts = clock.texts();
    const QStringList zeros = zerosOf(edition, interfaceTexts);
    const double instant = instantOf(edition);
    platform::ScopedNowOverride now(instant + 3600.0);
    QStringList textsAtNotice;
    // Starts as true so that the check below fails if the callback never runs.
    bool windowVisibleAtNotice = true;
    // Both facts have to be recorded while the notice is up; once the launch call returns, the
    // window is visible and the fields are zero.
    NoticeDismisser notices([&](const SeenNotice&) {
        textsAtNotice = clock.texts();
        windowVisibleAtNotice = clock.windowWidget()->isVisible();
    });

    clock.delegate().applicationDidFinishLaunching(platform::Notification{});

    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.texts().constFirst(), noticeShownFor(edition));
    QVERIFY(!windowVisibleAtNotice);
    QCOMPARE(textsAtNotice, interfaceTexts);
    QVERIFY(clock.delegate().notified());
    QCOMPARE(clock.texts(), zeros);
    QVERIFY(clock.windowWidget()->isVisible());

    // A later tick, still past the event, must leave the zeros alone and not repeat the notice,
    // because notified is already set.
    now.set(instant + 3615.0);
    clock.delegate().updateLoop();
    QCOMPARE(clock.texts(), zeros);
    // Set back before the event the clock counts again; when the instant passes once more it
    // shows zeros without a second notice.
    now.set(instant - 7200.0);
    clock.delegate().updateLoop();
    // 7200 seconds are 0 days and 2 hours. Only these two fields are compared, since the minutes
    // depend on the edition.
    QCOMPARE(clock.texts().mid(0, 2), (QStringList{"000", "02"}));
    now.set(instant + 1.0);
    clock.delegate().updateLoop();
    QCOMPARE(clock.texts(), zeros);
    QCOMPARE(notices.count(), 1);
}

void ClockTest::zeroIntervalCountsAndTheNextNegativeTickNotices() {
    LoadedClock clock(orvanta::edition2015Profile);
    QVERIFY(clock.loaded());
    // Now is exactly the event, so the launch's own tick has an interval of 0 and must count
    // without a notice. Fifteen seconds later the interval is -15 and the notice opens.
    platform::ScopedNowOverride now(instantOf(2015));
    NoticeDismisser notices;
    LogCapture capture;

    clock.delegate().applicationDidFinishLaunching(platform::Notification{});
    QCOMPARE(notices.count(), 0);
    QCOMPARE(clock.texts(), (QStringList{"000", "00", "00"}));

    now.set(instantOf(2015) + 15.0);
    clock.delegate().updateLoop();
    QCOMPARE(notices.count(), 1);
    QCOMPARE(capture.intervalMessages(),
             (QStringList{"interval: 0.000000", "interval: -15.000000"}));
}

void ClockTest::missingWindowAndFieldsAreSkipped() {
    LoadedClock clock(orvanta::edition2015Profile);
    QVERIFY(clock.loaded());
    const QStringList interfaceTexts = clock.texts();
    // A second controller is built by hand with neither a window nor an hours field. The one the
    // interface created is never launched, so every change on screen comes from this one.
    AppDelegate delegate(orvanta::edition2015Profile);
    delegate.setDays(clock.field("days"));
    delegate.setMinutes(clock.field("minutes"));
    platform::ScopedNowOverride now(instantOf(2015) - 90061.5);
    LogCapture capture;

    delegate.applicationDidFinishLaunching(platform::Notification{});
    now.set(instantOf(2015) - 60.0);
    delegate.updateLoop();

    QCOMPARE(capture.intervalMessages(),
             (QStringList{"interval: 90061.500000", "interval: 60.000000"}));
    // With 60 seconds left the days and minutes follow the tick, while hours keeps the interface's
    // text instead of turning to 00. The window was never given to this controller and so stays
    // hidden.
    QCOMPARE(clock.texts(), (QStringList{"000", interfaceTexts.at(1), "01"}));
    QVERIFY(!clock.windowWidget()->isVisible());
}

// Without an application to activate (none made, or already gone) the launch still sizes, fills
// and shows the window.
void ClockTest::launchWithoutAnApplicationStillShowsTheWindow() {
    LoadedClock clock(orvanta::edition2016Profile);
    QVERIFY(clock.loaded());
    platform::ScopedNowOverride now(instantOf(2016) - 90061.5);
    // Removes the application shared by all tests, so that the launch finds none to activate.
    application_.reset();
    QVERIFY(!platform::Application::shared());

    clock.delegate().applicationDidFinishLaunching(platform::Notification{});
    // Put back before the comparisons, because a failing one returns from the test at once and
    // would leave the following tests without an application.
    application_.emplace();

    QCOMPARE(clock.texts().mid(0, 2), (QStringList{"001", "01"}));
    QVERIFY(clock.windowWidget()->isVisible());
}

void ClockTest::unreadableDateTextGivesZeroOnEveryTick() {
    // 2015 is not a leap year, so 29 February does not exist and the text names no date, although
    // its form is right.
    static constexpr EditionProfile unreadable{"2015-02-29 08:00:00 -0400", "begun", true};
    LoadedClock clock(unreadable);
    QVERIFY(clock.loaded());
    platform::ScopedNowOverride now(instantOf(2015));
    NoticeDismisser notices;
    LogCapture capture;

    clock.delegate().applicationDidFinishLaunching(platform::Notification{});
    // Now moves by decades, yet the interval stays 0: without an event date it does not depend on
    // the current time, and no tick can go negative and open the notice.
    now.set(0.0);
    clock.delegate().updateLoop();

    QVERIFY(!clock.delegate().eventDate());
    QCOMPARE(capture.intervalMessages(), (QStringList{"interval: 0.000000", "interval: 0.000000"}));
    QCOMPARE(notices.count(), 0);
    QCOMPARE(clock.texts(), (QStringList{"000", "00", "00"}));
}

// With a period of one second in place of the programs' fifteen, and the same half-second margins.
void ClockTest::timerTicksEveryPeriodAndNeverAfterTheController() {
    LoadedClock clock(orvanta::edition2015Profile);
    QVERIFY(clock.loaded());
    constexpr double period = 1.0;
    // The interface only lends its fields here. Its own controller is never launched and logs
    // nothing, so each captured message comes from this one.
    auto delegate = std::make_unique<AppDelegate>(orvanta::edition2015Profile, period);
    delegate->setDays(clock.field("days"));
    delegate->setHours(clock.field("hours"));
    delegate->setMinutes(clock.field("minutes"));
    // The override freezes the clock's idea of now, while the timer keeps running in real time.
    platform::ScopedNowOverride now(instantOf(2015) - 3600.0);
    LogCapture capture;

    delegate->applicationDidFinishLaunching(platform::Notification{});
    // The launch logs the first tick at once. Half a second later the timer must not have fired,
    // and the second tick is due at one second, well inside the 1500 ms allowed from here.
    QTest::qWait(500);
    QCOMPARE(capture.intervalMessages().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(capture.intervalMessages().size(), 2, 1500);

    delegate.reset();
    // Waits longer than a whole period with the event loop running, so a timer that survived its
    // controller would have logged a third message.
    QTest::qWait(1500);
    QCOMPARE(capture.intervalMessages().size(), 2);
}

void ClockTest::ownersHoldTheNewObjectBeforeGivingUpTheOld() {
    LoadedClock clock(orvanta::edition2015Profile);
    QVERIFY(clock.loaded());
    AppDelegate delegate(orvanta::edition2015Profile);
    QVERIFY(!delegate.window());
    QVERIFY(!delegate.eventDate());
    QVERIFY(!delegate.days());
    QVERIFY(!delegate.hours());
    QVERIFY(!delegate.minutes());
    QVERIFY(!delegate.notified());

    // The controller holds the only reference to the first field.
    ReleaseLog releases;
    delegate.setDays(tracked(clock.field("days"), "first", releases));
    // Giving the controller the field it already has must not drop the last reference to it, even
    // for a moment.
    delegate.setDays(delegate.days());
    QVERIFY(releases.names.isEmpty());
    QCOMPARE(delegate.days().get(), clock.field("days").get());

    platform::TextField* heldAtRelease = nullptr;
    // Runs inside setDays, at the moment the old field is released. Reading the controller there
    // shows whether the new field is already in place; releasing before storing would show
    // something else.
    releases.atRelease = [&] { heldAtRelease = delegate.days().get(); };
    const auto second = clock.field("hours");
    delegate.setDays(second);
    QCOMPARE(releases.names, QStringList{"first"});
    QCOMPARE(heldAtRelease, second.get());
}

void ClockTest::destructionGivesUpMinutesHoursDaysThenTheEventDate() {
    LoadedClock clock(orvanta::edition2015Profile);
    QVERIFY(clock.loaded());
    ReleaseLog releases;
    auto delegate = std::make_unique<AppDelegate>(orvanta::edition2015Profile);
    delegate->setWindow(clock.window());
    // The log is declared before the controller and so outlives it, which the release callbacks
    // need while the controller is being destroyed.
    delegate->setEventDate(
        tracked(std::make_shared<const platform::Date>(0.0), "eventDate", releases));
    delegate->setDays(tracked(clock.field("days"), "days", releases));
    delegate->setHours(tracked(clock.field("hours"), "hours", releases));
    delegate->setMinutes(tracked(clock.field("minutes"), "minutes", releases));

    delegate.reset();

    QCOMPARE(releases.names, (QStringList{"minutes", "hours", "days", "eventDate"}));
    // The window is left out of the log because the interface still has it; it must survive the
    // controller.
    QVERIFY(clock.window());
}

void ClockTest::windowReferenceDoesNotOutliveTheWindow() {
    auto clock = std::make_unique<LoadedClock>(orvanta::edition2015Profile);
    QVERIFY(clock->loaded());
    AppDelegate delegate(orvanta::edition2015Profile);
    // The controller does not keep the window alive: once the interface is destroyed, window() has
    // to give null and not a stale pointer.
    delegate.setWindow(clock->window());
    QCOMPARE(delegate.window(), clock->window());

    clock.reset();

    QVERIFY(!delegate.window());
    platform::ScopedNowOverride now(instantOf(2015) - 60.0);
    // Launching with neither window nor fields has no result to compare; the test passes if the
    // call returns. Now is 60 seconds before the event, so no notice can open and wait for an
    // answer.
    delegate.applicationDidFinishLaunching(platform::Notification{});
}

QTEST_MAIN(ClockTest)
#include "tst_clock.moc"
