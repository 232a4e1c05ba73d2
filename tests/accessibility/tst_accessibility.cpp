// What assistive tools read from the clock, in process on the offscreen platform: the texts in
// words, singular and plural, and the platform's accessible names and window summary beside the
// digits the fields show. (The offscreen platform has no accessibility bridge, so the change
// events are checked end to end, through the accessibility bus.)

#include "clock/AccessibleTexts.h"
#include "editions/Profiles.h"
#include "platform/ClassRegistry.h"
#include "platform/Interface.h"
#include "platform/Object.h"
#include "platform/TextField.h"
#include "platform/Window.h"
#include "platform/qt/InterfaceBackend.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

#include <optional>
#include <string>

namespace {

class Nothing : public platform::Object {};

// The test interface with a delegate of no behaviour, so that only the calls under test act.
class LoadedClock {
public:
    LoadedClock()
        : registration_("AppDelegate", platform::ClassBuilder<Nothing>()
                                           .creator([] { return std::make_unique<Nothing>(); })
                                           .build()),
          interface_(platform::Interface::load(":/tests/accessibility/Clock.ui")) {
        if (!interface_)
            qFatal("cannot load the test interface");
    }

    platform::Interface& interface() { return *interface_; }
    QLabel* label(const char* name) {
        return interface_->impl().root->findChild<QLabel*>(QLatin1String(name));
    }

private:
    platform::ClassRegistration registration_;
    std::unique_ptr<platform::Interface> interface_;
};

} // namespace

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
};

void AccessibilityTest::countsInWords_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<qlonglong>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no days") << "day" << 0LL << "0 days";
    QTest::newRow("one day") << "day" << 1LL << "1 day";
    QTest::newRow("nine days") << "day" << 9LL << "9 days";
    QTest::newRow("a thousand days") << "day" << 1000LL << "1000 days";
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
    const auto shownMinutes = minutes < 0 ? std::nullopt : std::optional<std::int32_t>(minutes);
    QCOMPARE(
        QString::fromStdString(orvanta::timeLeftText("Orvanta 2016", days, hours, shownMinutes)),
        expected);
}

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
    QCOMPARE(QString::fromStdString(days->accessibilityLabel()), QStringLiteral("9 days"));

    days->setStringValue("008");
    days->setAccessibilityLabel("8 days");
    QCOMPARE(label->text(), QStringLiteral("008"));
    QCOMPARE(label->accessibleName(), QStringLiteral("8 days"));
}

void AccessibilityTest::windowSummaryReadBack() {
    LoadedClock clock;
    const auto window = clock.interface().window();
    QWidget* widget = clock.interface().impl().root.get();
    QVERIFY(window);
    window->setAccessibilityDescription("9 days 15 hours left until the Orvanta 2016 event");
    QCOMPARE(widget->accessibleDescription(),
             QStringLiteral("9 days 15 hours left until the Orvanta 2016 event"));

    window->setAccessibilityDescription("The Orvanta 2016 event has begun");
    QCOMPARE(QString::fromStdString(window->accessibilityDescription()),
             QStringLiteral("The Orvanta 2016 event has begun"));
}

// Once the widgets are gone the calls do nothing and read back empty.
void AccessibilityTest::missingWidgetsAreSkipped() {
    std::shared_ptr<platform::TextField> days;
    std::shared_ptr<platform::Window> window;
    {
        LoadedClock clock;
        days = clock.interface().textField("days");
        window = clock.interface().window();
    }
    QVERIFY(days && window);
    days->setAccessibilityLabel("9 days");
    window->setAccessibilityDescription("9 days 15 hours left until the Orvanta 2016 event");
    QCOMPARE(days->accessibilityLabel(), std::string());
    QCOMPARE(window->accessibilityDescription(), std::string());
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
