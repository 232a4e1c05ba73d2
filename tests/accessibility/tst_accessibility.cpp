// What assistive tools read from the clock, in process on the offscreen platform: the texts in
// words, singular and plural, the platform's accessible names and window summary beside the
// digits the fields show, the window's role and the captions left out of its children. (The
// offscreen platform has no accessibility bridge, so the change events are checked end to end,
// through the accessibility bus.)

#include "clock/AccessibleTexts.h"
#include "clock/AppDelegate.h"
#include "editions/Profiles.h"
#include "platform/ClassRegistry.h"
#include "platform/Date.h"
#include "platform/LoadedInterface.h"
#include "platform/Object.h"
#include "platform/TextField.h"
#include "platform/Window.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QtTest>

#include <optional>
#include <string>

namespace {

// Checks the words the clock offers to assistive tools on two levels. The text functions are
// called directly and compared with whole phrases. The other tests load a test interface through
// LoadedClock, which registers a controller class, loads the interface file and finds widgets by
// object name. They write through the platform objects, or let AppDelegate do so in updateLoop,
// and compare what Qt's widgets and accessible interfaces then report. A tick depends on the event
// date and the overridden current time, so both are set before it. The empty class serves as
// controller where a test needs only the window and fields.
class Nothing : public platform::Object {};

platform::ClassDescription describeNothing() {
    return platform::ClassBuilder<Nothing>()
        .creator([] { return std::make_unique<Nothing>(); })
        .build();
}

// The test interface with the given delegate class.
class LoadedClock {
public:
    // The registration comes before the load because the interface file creates its controller
    // from the class registered as "AppDelegate". The default class does nothing, so in those
    // tests no clock code can write a name or a summary on its own.
    explicit LoadedClock(platform::ClassDescription delegate = describeNothing())
        : registration_("AppDelegate", std::move(delegate)),
          interface_(platform::LoadedInterface::load(":/tests/accessibility/Clock.ui")) {
        // qFatal ends the program, so interface() can dereference the pointer without a check.
        if (!interface_)
            qFatal("cannot load the test interface");
    }

    platform::LoadedInterface& interface() { return *interface_; }
    // The interface's top-level widget, found by the name the file gives it.
    QWidget* root() const {
        // Searches the whole application's top-level widgets, since the platform interface hands
        // out its own wrappers and not the QWidget. With two test interfaces alive at once the
        // first match would win, so each test keeps just one.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("window"))
                return widget;
        // qFatal does not return, which is why no value follows it.
        qFatal("the test interface has no window");
    }
    // The search goes through all descendants and gives null when no label has the name, so tests
    // verify the pointer before they read from it.
    QLabel* label(const char* name) { return root()->findChild<QLabel*>(QLatin1String(name)); }

private:
    // Members are built in this order and destroyed in reverse: the class is registered before the
    // interface loads and stays registered until the interface is gone. Swapping the two lines
    // would load the file before its controller class is known.
    platform::ClassRegistration registration_;
    std::unique_ptr<platform::LoadedInterface> interface_;
};

} // namespace

// QtTest runs each private slot as a test and calls the slot of the same name ending in _data
// first to get its rows. Tests that need widgets build their own LoadedClock, so no name or text
// carries over from one row to the next.
class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void countsInWords_data();
    void countsInWords();
    void windowSummary_data();
    void windowSummary();
    void eventNameFromTheEditionsYear();
    void fieldNameBesideItsDigits();
    void windowSummaryReadBack();
    void missingWidgetsAreSkipped();
    void tickNamesWhatItShows_data();
    void tickNamesWhatItShows();
    void fieldGivenBetweenTicksIsNamed();
    void windowRole_data();
    void windowRole();
    void captionOutOfTheWindowsChildren();
};

void AccessibilityTest::countsInWords_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<qlonglong>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no days") << "day" << 0LL << "0 days";
    QTest::newRow("one day") << "day" << 1LL << "1 day";
    QTest::newRow("nine days") << "day" << 9LL << "9 days";
    QTest::newRow("a thousand days") << "day" << 1000LL << "1000 days";
    // 3000000000 is above 2147483647, the largest signed 32-bit value, so a day count narrowed on
    // the way would come out as a negative number here.
    QTest::newRow("days past 32 bits") << "day" << 3000000000LL << "3000000000 days";
    QTest::newRow("no hours") << "hour" << 0LL << "0 hours";
    QTest::newRow("one hour") << "hour" << 1LL << "1 hour";
    QTest::newRow("fifteen hours") << "hour" << 15LL << "15 hours";
    QTest::newRow("one minute") << "minute" << 1LL << "1 minute";
    QTest::newRow("fifteen minutes") << "minute" << 15LL << "15 minutes";
    QTest::newRow("no minutes") << "minute" << 0LL << "0 minutes";
}

void AccessibilityTest::countsInWords() {
    QFETCH(QString, unit);
    QFETCH(qlonglong, count);
    QFETCH(QString, expected);
    std::string text;
    // Only days take the full 64-bit count. Hours and minutes are narrowed to 32 bits, which loses
    // nothing because their rows go no higher than 15.
    if (unit == QLatin1String("day"))
        text = orvanta::dayCountText(count);
    else if (unit == QLatin1String("hour"))
        text = orvanta::hourCountText(static_cast<std::int32_t>(count));
    else
        text = orvanta::minuteCountText(static_cast<std::int32_t>(count));
    QCOMPARE(QString::fromStdString(text), expected);
}

void AccessibilityTest::windowSummary_data() {
    QTest::addColumn<qlonglong>("days");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes"); // below zero: the edition shows no minutes
    QTest::addColumn<QString>("expected");
    QTest::newRow("plural") << 9LL << 15 << -1
                            << "9 days 15 hours left until the Orvanta 2016 event";
    QTest::newRow("singular") << 1LL << 1 << -1 << "1 day 1 hour left until the Orvanta 2016 event";
    // Zero takes the plural, and zero days and hours are still spoken instead of being dropped
    // from the sentence.
    QTest::newRow("last hour") << 0LL << 0 << -1
                               << "0 days 0 hours left until the Orvanta 2016 event";
    QTest::newRow("with minutes") << 9LL << 15 << 15
                                  << "9 days 15 hours 15 minutes left until the Orvanta 2016 event";
    QTest::newRow("one minute") << 0LL << 0 << 1
                                << "0 days 0 hours 1 minute left until the Orvanta 2016 event";
}

void AccessibilityTest::windowSummary() {
    QFETCH(qlonglong, days);
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(QString, expected);
    // An absent value and zero differ: -1 becomes nullopt and leaves minutes out of the sentence,
    // while 0 would be a count to speak. The table uses a negative number because its column is a
    // plain int.
    const auto shownMinutes = minutes < 0 ? std::nullopt : std::optional<std::int32_t>(minutes);
    QCOMPARE(
        QString::fromStdString(orvanta::timeLeftText("Orvanta 2016", days, hours, shownMinutes)),
        expected);
}

// The year in the name has to follow the profile, so both editions are asked. The begun sentence
// is then built from the name just obtained, as a chain from profile to spoken text.
void AccessibilityTest::eventNameFromTheEditionsYear() {
    const std::string name2016 = orvanta::eventName(orvanta::edition2016Profile);
    const std::string name2015 = orvanta::eventName(orvanta::edition2015Profile);
    QCOMPARE(QString::fromStdString(name2016), QStringLiteral("Orvanta 2016"));
    QCOMPARE(QString::fromStdString(name2015), QStringLiteral("Orvanta 2015"));
    QCOMPARE(QString::fromStdString(orvanta::eventBegunText(name2015)),
             QStringLiteral("The Orvanta 2015 event has begun"));
}

// The field keeps its digits; the name says what they mean, and only a real change is sent.
void AccessibilityTest::fieldNameBesideItsDigits() {
    LoadedClock clock;
    const auto days = clock.interface().textField("days");
    QLabel* label = clock.label("days");
    QVERIFY(days && label);
    days->setStringValue("009");
    days->setAccessibilityLabel("9 days");
    QCOMPARE(label->text(), QStringLiteral("009"));
    QCOMPARE(label->accessibleName(), QStringLiteral("9 days"));
    // The name is read twice, from the Qt label and through the platform field, so setter and
    // getter must agree on the same widget property.
    QCOMPARE(QString::fromStdString(days->accessibilityLabel()), QStringLiteral("9 days"));

    // A second round with other values shows that a later name replaces the earlier one and that
    // the text and the name move independently.
    days->setStringValue("008");
    days->setAccessibilityLabel("8 days");
    QCOMPARE(label->text(), QStringLiteral("008"));
    QCOMPARE(label->accessibleName(), QStringLiteral("8 days"));
}

void AccessibilityTest::windowSummaryReadBack() {
    LoadedClock clock;
    const auto window = clock.interface().window();
    QWidget* widget = clock.root();
    QVERIFY(window);
    window->setAccessibilityDescription("9 days 15 hours left until the Orvanta 2016 event");
    // The first summary is read from the Qt widget and the second through the platform window, so
    // one test covers both the write and the read back.
    QCOMPARE(widget->accessibleDescription(),
             QStringLiteral("9 days 15 hours left until the Orvanta 2016 event"));

    window->setAccessibilityDescription("The Orvanta 2016 event has begun");
    QCOMPARE(QString::fromStdString(window->accessibilityDescription()),
             QStringLiteral("The Orvanta 2016 event has begun"));
}

// Once the widgets are gone the calls do nothing and read back empty.
void AccessibilityTest::missingWidgetsAreSkipped() {
    // Both pointers are declared outside the inner block so that they outlive the clock. Its
    // closing brace destroys the interface and its widgets while the wrappers stay alive.
    std::shared_ptr<platform::TextField> days;
    std::shared_ptr<platform::Window> window;
    {
        LoadedClock clock;
        days = clock.interface().textField("days");
        window = clock.interface().window();
    }
    // The wrappers themselves must still be there; otherwise the calls below would dereference
    // null instead of testing a field whose label is gone.
    QVERIFY(days && window);
    days->setAccessibilityLabel("9 days");
    window->setAccessibilityDescription("9 days 15 hours left until the Orvanta 2016 event");
    QCOMPARE(days->accessibilityLabel(), std::string());
    QCOMPARE(window->accessibilityDescription(), std::string());
}

void AccessibilityTest::tickNamesWhatItShows_data() {
    QTest::addColumn<int>("edition");
    QTest::addColumn<double>("secondsLeft");
    QTest::addColumn<QStringList>("texts"); // days, hours, minutes as the fields show them
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("summary");
    // 9 days, 15 hours and 30 seconds: the seconds are less than a minute and are dropped. The
    // minutes text "--" is what the interface file starts with, and its name stays empty because
    // this edition leaves the field alone.
    QTest::newRow("2016 plural") << 2016 << 9 * 86400.0 + 15 * 3600.0 + 30.0
                                 << QStringList{"009", "15", "--"}
                                 << QStringList{"9 days", "15 hours", ""}
                                 << "9 days 15 hours left until the Orvanta 2016 event";
    QTest::newRow("2016 singular")
        << 2016 << 86400.0 + 3600.0 + 59.5 << QStringList{"001", "01", "--"}
        << QStringList{"1 day", "1 hour", ""} << "1 day 1 hour left until the Orvanta 2016 event";
    // 86400 + 3600 + 60 seconds is exactly one of each unit, so all three names must be singular
    // in the edition that shows minutes.
    QTest::newRow("2015 singular")
        << 2015 << 86400.0 + 3600.0 + 60.0 << QStringList{"001", "01", "01"}
        << QStringList{"1 day", "1 hour", "1 minute"}
        << "1 day 1 hour 1 minute left until the Orvanta 2015 event";
    // Zero seconds left still counts as time left. The summary changes to the begun sentence only
    // below zero, as the -1 row shows.
    QTest::newRow("2015 at the instant itself")
        << 2015 << 0.0 << QStringList{"000", "00", "00"}
        << QStringList{"0 days", "0 hours", "0 minutes"}
        << "0 days 0 hours 0 minutes left until the Orvanta 2015 event";
    QTest::newRow("2016 begun") << 2016 << -1.0 << QStringList{"000", "00", "--"}
                                << QStringList{"0 days", "0 hours", ""}
                                << "The Orvanta 2016 event has begun";
    QTest::newRow("2015 begun") << 2015 << -86400.0 << QStringList{"000", "00", "00"}
                                << QStringList{"0 days", "0 hours", "0 minutes"}
                                << "The Orvanta 2015 event has begun";
}

// The digits stay exactly the fields' texts; the names and the summary say the same in words.
// The 2016 edition never touches the minutes field, its name included.
void AccessibilityTest::tickNamesWhatItShows() {
    QFETCH(int, edition);
    QFETCH(double, secondsLeft);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, names);
    QFETCH(QString, summary);
    const orvanta::EditionProfile& profile =
        edition == 2015 ? orvanta::edition2015Profile : orvanta::edition2016Profile;
    // The class is described with the row's profile before loading, so the controller the
    // interface creates already has the right edition and is connected to the fields.
    LoadedClock clock(orvanta::AppDelegate::describe(profile).build());
    auto* delegate = dynamic_cast<orvanta::AppDelegate*>(clock.interface().delegate());
    QVERIFY(delegate);
    // updateLoop is called without the launch step, so the event date has to be set by hand.
    delegate->setEventDate(platform::Date::dateWithString(profile.eventDateText));
    delegate->setNotified(true); // the notice, shown once per run, has been seen

    // Now is placed secondsLeft before the event, which makes the interval of the tick equal to
    // the row's value; a negative value puts now after the event. The override has to stay in
    // scope until the tick is done.
    const platform::ScopedNowOverride now(delegate->eventDate()->timeIntervalSince1970() -
                                          secondsLeft);
    delegate->updateLoop();

    const char* const fields[] = {"days", "hours", "minutes"};
    for (int index = 0; index < 3; ++index) {
        const QLabel* label = clock.label(fields[index]);
        QVERIFY(label);
        QCOMPARE(label->text(), texts[index]);
        QCOMPARE(label->accessibleName(), names[index]);
    }
    QCOMPARE(clock.root()->accessibleDescription(), summary);
}

// Ticks that change no count send nothing again, yet a field or window the controller is given
// after a tick is named at the next one, even when the counts stay the same.
void AccessibilityTest::fieldGivenBetweenTicksIsNamed() {
    const orvanta::EditionProfile& profile = orvanta::edition2016Profile;
    LoadedClock clock(orvanta::AppDelegate::describe(profile).build());
    auto* delegate = dynamic_cast<orvanta::AppDelegate*>(clock.interface().delegate());
    QVERIFY(delegate);
    delegate->setEventDate(platform::Date::dateWithString(profile.eventDateText));
    // These references keep the field and window at hand, so the same objects can be given back
    // after the controller has let go of them.
    const auto days = delegate->days();
    const auto window = delegate->window();
    QVERIFY(days && window);
    const platform::ScopedNowOverride now(delegate->eventDate()->timeIntervalSince1970() -
                                          (9 * 86400.0 + 15 * 3600.0));

    // The first tick runs without the field and window, so the counts become known to the
    // controller while neither can receive a name. The empty values checked below prove that.
    delegate->setDays(nullptr);
    delegate->setWindow({});
    delegate->updateLoop();
    QCOMPARE(clock.label("days")->accessibleName(), QString());
    QCOMPARE(clock.root()->accessibleDescription(), QString());

    delegate->setDays(days);
    delegate->setWindow(window);
    // Now has not moved, so this tick finds the same 9 days and 15 hours as the one before.
    // Skipping the names whenever the counts are unchanged would leave the returned field and
    // window unnamed.
    delegate->updateLoop();
    QCOMPARE(clock.label("days")->accessibleName(), QStringLiteral("9 days"));
    QCOMPARE(clock.root()->accessibleDescription(),
             QStringLiteral("9 days 15 hours left until the Orvanta 2016 event"));
}

void AccessibilityTest::windowRole_data() {
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("role");
    // Roles travel as int, which QtTest can store and print without the enum being declared as a
    // metatype.
    QTest::newRow("the interface's window") << "window" << int(QAccessible::Window);
    QTest::newRow("a dialog keeps Qt's role") << "dialog" << int(QAccessible::Dialog);
    QTest::newRow("a plain widget inside a window") << "child" << int(QAccessible::Client);
    QTest::newRow("a label inside a window") << "days" << int(QAccessible::StaticText);
}

// Screen readers present a top-level widget as a window (an AT-SPI frame), not as a filler;
// what Qt describes by a class of its own, or what sits inside a window, keeps Qt's role.
void AccessibilityTest::windowRole() {
    QFETCH(QString, widget);
    QFETCH(int, role);
    LoadedClock clock;
    QWidget* root = clock.root();
    QDialog dialog;
    // The parent owns this widget and deletes it with the window, while the dialog lives on the
    // stack and has no parent.
    auto* child = new QWidget(root);
    // The row's word picks the object. The last branch is the "days" label, the one row whose word
    // is also a name in the interface file.
    QObject* object = widget == QLatin1String("window")   ? root
                      : widget == QLatin1String("dialog") ? &dialog
                      : widget == QLatin1String("child")  ? child
                                                          : clock.label("days");
    // Qt caches and owns the interface it returns, so the test must not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    QVERIFY(accessible);
    QCOMPARE(int(accessible->role()), role);
}

// The caption stays on screen for the eye, but the window's accessible children skip it, so a
// screen reader hears the unit once, in the field's name.
void AccessibilityTest::captionOutOfTheWindowsChildren() {
    LoadedClock clock;
    QWidget* root = clock.root();
    QLabel* caption = clock.label("daysCaption");
    QVERIFY(caption);
    // isHidden is false unless the widget was hidden explicitly, so it works here although the
    // window is never shown; isVisible would be false for every label.
    QVERIFY(!caption->isHidden());

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(root);
    QVERIFY(window);
    QList<QObject*> children;
    // The accessible window is walked by index, and each child must map back to the index it came
    // from. Leaving the caption out of child() but not out of indexOfChild() would shift the two
    // against each other.
    for (int index = 0; index < window->childCount(); ++index) {
        QAccessibleInterface* child = window->child(index);
        QVERIFY(child);
        QCOMPARE(window->indexOfChild(child), index);
        children.append(child->object());
    }
    const QList<QObject*> fields{clock.label("days"), clock.label("hours"), clock.label("minutes")};
    // The comparison covers order as well as content: a reader moves through days, hours, minutes.
    QCOMPARE(children, fields);
    // The caption still has an accessible interface of its own. Only the window's list leaves it
    // out, hence -1 for its index.
    QAccessibleInterface* captionAccessible = QAccessible::queryAccessibleInterface(caption);
    QVERIFY(captionAccessible);
    QCOMPARE(window->indexOfChild(captionAccessible), -1);
    // One past the last child must give null. With three children this asks for index 3, where a
    // caption would turn up if child() still counted it.
    QCOMPARE(window->child(window->childCount()), nullptr);
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
