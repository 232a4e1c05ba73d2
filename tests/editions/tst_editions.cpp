// Each program's own interface file with the classes its entry file registers: the controller
// gets that program's profile and its outlets, the drag view is placed and both commands arrive.

#include "tests/support/NoticeDismisser.h"

#include "clock/AppDelegate.h"
#include "editions/Classes.h"
#include "editions/Profiles.h"
#include "platform/Application.h"
#include "platform/Date.h"
#include "platform/LoadedInterface.h"
#include "platform/TextField.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <string>

using orvanta::AppDelegate;
using orvanta::testing::NoticeDismisser;

// One test body runs once per row of its data function, each row standing for one program.
class EditionsTest : public QObject {
    Q_OBJECT

private slots:
    void programWiresItsInterface_data();
    void programWiresItsInterface();

private:
    // What applicationMain makes, which launching activates and the timers and notices run under.
    platform::Application application_;
};

// The instant is the event's time in seconds since 1970: 1456761600 is 29 February 2016, 16:00
// UTC, and 1430136000 is 27 April 2015, 12:00 UTC.
void EditionsTest::programWiresItsInterface_data() {
    QTest::addColumn<QString>("interfacePath");
    QTest::addColumn<bool>("updatesMinutes");
    QTest::addColumn<double>("instant");
    QTest::addColumn<QString>("year");
    QTest::newRow("orvanta-clock-2016")
        << ":/interface/MainWindow-2016.ui" << false << 1456761600.0 << "2016";
    QTest::newRow("orvanta-clock-2015")
        << ":/interface/MainWindow-2015.ui" << true << 1430136000.0 << "2015";
}

void EditionsTest::programWiresItsInterface() {
    QFETCH(QString, interfacePath);
    QFETCH(bool, updatesMinutes);
    QFETCH(double, instant);
    QFETCH(QString, year);
    // Whatever year is not "2015" gets the 2016 profile, so a row for a further edition needs its
    // own choice here.
    const orvanta::EditionProfile& profile =
        year == "2015" ? orvanta::edition2015Profile : orvanta::edition2016Profile;
    QCOMPARE(profile.updatesMinutes, updatesMinutes);
    QTemporaryDir config;
    QVERIFY(config.isValid());
    // Set before the controller runs its startup commands, so that what they write under the
    // config folder lands in the temporary one. The next row sets the variable again for its own
    // folder.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // Declared before the interface is loaded, so it is also destroyed after it, at the end of the
    // row.
    const orvanta::EditionClasses classes(profile);
    const auto interface = platform::LoadedInterface::load(interfacePath.toStdString());
    QVERIFY(interface);
    auto* delegate = dynamic_cast<AppDelegate*>(interface->delegate());
    QVERIFY(delegate != nullptr);
    QVERIFY(interface->window());
    QCOMPARE(delegate->window(), interface->window());
    QVERIFY(interface->textField("days"));
    QCOMPARE(delegate->days(), interface->textField("days"));
    QVERIFY(interface->textField("hours"));
    QCOMPARE(delegate->hours(), interface->textField("hours"));
    // No null check comes first, unlike for days and hours: an interface without a minutes field
    // passes when the controller's outlet is null too. The field is required just where the
    // profile updates minutes.
    QCOMPARE(delegate->minutes(), interface->textField("minutes"));
    if (updatesMinutes)
        QVERIFY(delegate->minutes());
    // The native window is looked up by its object name among the top-level widgets; the pointer
    // stays null if none carries it.
    QWidget* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("window"))
            window = widget;
    QVERIFY(window != nullptr);
    QVERIFY(window->findChild<QWidget*>("dragView") != nullptr);

    // One minute past the event, the countdown is over, which is why the fields below must read
    // "000" and "00".
    platform::ScopedNowOverride now(instant + 60.0);
    // Must exist before launching, which raises a notice. Its count runs on through the row: 1
    // after the launch, then one more for each of the two commands, making 3.
    NoticeDismisser notices;
    delegate->applicationDidFinishLaunching(platform::Notification{});
    QCOMPARE(delegate->eventDate()->timeIntervalSince1970(), instant);
    QCOMPARE(notices.count(), 1);
    QVERIFY(notices.texts().constFirst().startsWith(
        QStringLiteral("Thank you for using the Orvanta %1 Countdown Clock!\n\n").arg(year)));
    QCOMPARE(QString::fromStdString(delegate->days()->stringValue()), QStringLiteral("000"));
    QCOMPARE(QString::fromStdString(delegate->hours()->stringValue()), QStringLiteral("00"));

    interface->triggerCommand("runAtStartup");
    interface->triggerCommand("dontRunAtStartup");
    QCOMPARE(notices.count(), 3);
}

// The macro makes the QApplication before the test object, so the application_ member is built
// when Qt's own already exists.
QTEST_MAIN(EditionsTest)
#include "tst_editions.moc"
