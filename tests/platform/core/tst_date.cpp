/*
 * Checks how dates are read from text of the form "2016-02-29 08:00:00 -0800" and how the interval
 * from now to an instant is worked out. The reading cases run under several process time zones,
 * because the offset in the text alone must decide the instant. The interval cases fix the current
 * time with ScopedNowOverride, whose objects nest and give way to the system clock when the last
 * one ends. The last case checks the system clock itself against Qt's.
 */
#include "platform/Date.h"

#include <QTest>

#include <ctime>

using platform::Date;
using platform::ScopedNowOverride;

class DateTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void readsInstantWhateverTheTimeZone_data();
    void readsInstantWhateverTheTimeZone();
    void rejectsAnyOtherText_data();
    void rejectsAnyOtherText();
    void intervalSinceNow_data();
    void intervalSinceNow();
    void overridesNestAndRestore();
    void systemClockWithoutOverride();
};

namespace {

void setTimeZone(const QByteArray& zone) {
    // Changing the variable is not enough: tzset() makes the C library take up the new zone.
    qputenv("TZ", zone);
    tzset();
}

} // namespace

// Runs after each row of each case, so a zone set by one does not reach the next.
void DateTest::cleanup() {
    setTimeZone("UTC");
}

void DateTest::readsInstantWhateverTheTimeZone_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("secondsSince1970");
    // The seconds are the local time less the offset. For the 2016 edition, 08:00 at -0800 is
    // 16:00 UTC, so 1456704000 for the start of the day plus 57600 gives 1456761600. In the row
    // that crosses the year, 00:30 at +0100 is 23:30 UTC on 31 December 1999.
    const struct {
        const char* name;
        const char* text;
        double seconds;
    } instants[] = {
        {"2016 edition (leap day, -0800)", "2016-02-29 08:00:00 -0800", 1456761600},
        {"2015 edition (-0400)", "2015-04-27 08:00:00 -0400", 1430136000},
        {"epoch", "1970-01-01 00:00:00 +0000", 0},
        {"before the epoch", "1969-12-31 23:59:59 +0000", -1},
        {"half-hour offset", "2015-04-27 17:30:00 +0530", 1430136000},
        {"offset crosses the year", "2000-01-01 00:30:00 +0100", 946683000},
        {"largest offset ahead", "2016-03-01 06:00:00 +1400", 1456761600},
        {"largest offset behind", "2016-02-29 02:00:00 -1400", 1456761600},
        {"leap day of a 400th year", "2000-02-29 00:00:00 +0000", 951782400},
        {"last second of a day", "2016-02-29 23:59:59 +0000", 1456790399},
        {"year 9999", "9999-12-31 23:59:59 +0000", 253402300799},
    };
    // Pairs each instant with each zone and puts the zone last in the row's name, where the test
    // reads it back.
    for (const char* zone : {"UTC", "America/Los_Angeles", "Asia/Kolkata", "Pacific/Kiritimati"})
        for (const auto& instant : instants)
            QTest::addRow("%s, TZ=%s", instant.name, zone)
                << QByteArray(instant.text) << instant.seconds;
}

void DateTest::readsInstantWhateverTheTimeZone() {
    QFETCH(QByteArray, text);
    QFETCH(double, secondsSince1970);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // Takes what follows "TZ=" in the row's name: "epoch, TZ=Asia/Kolkata" gives "Asia/Kolkata".
    // An instant's name must therefore not contain "TZ=" itself.
    setTimeZone(tag.section(QStringLiteral("TZ="), 1).toLatin1());

    const auto date = Date::dateWithString(text.toStdString());
    QVERIFY(date);
    // QCOMPARE allows doubles a relative difference of about 1e-12, which even in the year 9999 is
    // only a quarter of a second, so an error of one second still fails.
    QCOMPARE(date->timeIntervalSince1970(), secondsSince1970);
}

// The rows cover wrong separators, missing or extra text, values out of range, and characters that
// lenient number parsers let through.
void DateTest::rejectsAnyOtherText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("slashes in the date") << QByteArray("2016/02/29 08:00:00 -0800");
    QTest::newRow("T between date and time") << QByteArray("2016-02-29T08:00:00 -0800");
    QTest::newRow("dots in the time") << QByteArray("2016-02-29 08.00.00 -0800");
    QTest::newRow("colon in the offset") << QByteArray("2016-02-29 08:00:00 -08:00");
    QTest::newRow("no offset") << QByteArray("2016-02-29 08:00:00");
    QTest::newRow("no seconds") << QByteArray("2016-02-29 08:00 -0800");
    QTest::newRow("one-digit month") << QByteArray("2016-2-29 08:00:00 -0800");
    QTest::newRow("two-digit year") << QByteArray("16-02-29 08:00:00 -0800");
    QTest::newRow("trailing newline") << QByteArray("2016-02-29 08:00:00 -0800\n");
    QTest::newRow("trailing text") << QByteArray("2016-02-29 08:00:00 -0800 PST");
    QTest::newRow("leading space") << QByteArray(" 2016-02-29 08:00:00 -0800");
    QTest::newRow("two spaces") << QByteArray("2016-02-29  08:00:00 -0800");
    QTest::newRow("month 00") << QByteArray("2016-00-10 08:00:00 +0000");
    QTest::newRow("month 13") << QByteArray("2016-13-10 08:00:00 +0000");
    QTest::newRow("day 00") << QByteArray("2016-01-00 08:00:00 +0000");
    QTest::newRow("31 April") << QByteArray("2015-04-31 08:00:00 +0000");
    // Refused even though 2016 is a leap year.
    QTest::newRow("30 February") << QByteArray("2016-02-30 08:00:00 +0000");
    QTest::newRow("29 February 2015") << QByteArray("2015-02-29 08:00:00 +0000");
    // 1900 divides by 100 but not by 400, so it has no leap day; 2000, in the table of accepted
    // texts, has one.
    QTest::newRow("29 February 1900") << QByteArray("1900-02-29 08:00:00 +0000");
    QTest::newRow("hour 24") << QByteArray("2016-02-29 24:00:00 +0000");
    QTest::newRow("minute 60") << QByteArray("2016-02-29 08:60:00 +0000");
    QTest::newRow("second 60") << QByteArray("2016-02-29 08:00:60 +0000");
    // Taken as a plain count of minutes this would equal +0100, so the minutes need a limit of
    // their own.
    QTest::newRow("offset minutes 60") << QByteArray("2016-02-29 08:00:00 +0060");
    // One minute past the largest offset the other table accepts.
    QTest::newRow("offset beyond +1400") << QByteArray("2016-02-29 08:00:00 +1401");
    QTest::newRow("offset beyond -1400") << QByteArray("2016-02-29 08:00:00 -1500");
    QTest::newRow("offset 9999") << QByteArray("2016-02-29 08:00:00 +9999");
    // A digit stands where the sign belongs, so the length is right but the direction is unknown.
    QTest::newRow("no sign") << QByteArray("2016-02-29 08:00:00 08000");
    QTest::newRow("space for sign") << QByteArray("2016-02-29 08:00:00  0800");
    // U+2212 in UTF-8. The literal is split because the digits after \x92 would otherwise be read
    // as part of the escape.
    QTest::newRow("unicode minus") << QByteArray("2016-02-29 08:00:00 \xe2\x88\x92"
                                                 "0800");
    QTest::newRow("letter in the year") << QByteArray("2O16-02-29 08:00:00 -0800");
    // Many number parsers accept a sign here, or a leading space as in the next row.
    QTest::newRow("sign in the day") << QByteArray("2016-02-+9 08:00:00 -0800");
    QTest::newRow("space in the hour") << QByteArray("2016-02-29  8:00:00 -0800");
    QTest::newRow("letters in the offset") << QByteArray("2016-02-29 08:00:00 -08ab");
    // The length is given, 19 + 1 + 5 bytes, because the array would otherwise end at the NUL and
    // repeat the "no offset" row.
    QTest::newRow("embedded NUL") << QByteArray("2016-02-29 08:00:00\0-0800", 25);
}

void DateTest::rejectsAnyOtherText() {
    QFETCH(QByteArray, text);
    // The view carries the size, so the bytes after an embedded NUL are seen as well.
    QVERIFY(!Date::dateWithString(std::string_view(text.constData(), std::size_t(text.size()))));
}

void DateTest::intervalSinceNow_data() {
    QTest::addColumn<double>("instant");
    QTest::addColumn<double>("now");
    QTest::addColumn<double>("interval");
    // The interval is the instant less now: positive while the instant is ahead, negative once it
    // is past.
    QTest::newRow("ahead") << 1456761600.0 << 1456675200.0 << 86400.0;
    QTest::newRow("at the instant") << 1456761600.0 << 1456761600.0 << 0.0;
    QTest::newRow("past") << 1456761600.0 << 1456761601.0 << -1.0;
    QTest::newRow("fraction ahead") << 1456761600.0 << 1456761599.75 << 0.25;
    QTest::newRow("fraction past") << 1456761600.0 << 1456761600.5 << -0.5;
    QTest::newRow("days past") << 1430136000.0 << 1430222400.0 << -86400.0;
}

void DateTest::intervalSinceNow() {
    QFETCH(double, instant);
    QFETCH(double, now);
    QFETCH(double, interval);
    // Has to outlive the comparison below, which reads the overridden time.
    const ScopedNowOverride override(now);
    QCOMPARE(Date(instant).timeIntervalSinceNow(), interval);
}

void DateTest::overridesNestAndRestore() {
    const Date instant(1000.0);
    {
        ScopedNowOverride outer(900.0);
        {
            const ScopedNowOverride inner(999.5);
            QCOMPARE(instant.timeIntervalSinceNow(), 0.5);
        }
        // The end of the inner override brings back the outer one's 900, not the system clock:
        // 1000 - 900 = 100.
        QCOMPARE(instant.timeIntervalSinceNow(), 100.0);
        outer.set(1001.0);
        QCOMPARE(instant.timeIntervalSinceNow(), -1.0);
    }
    // The system clock again: decades past the instant.
    QVERIFY(instant.timeIntervalSinceNow() < -1e9);
}

void DateTest::systemClockWithoutOverride() {
    const double before = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    const platform::ClockReading reading = platform::currentTime();
    const double after = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    // The fraction counts forward from the whole second, so it is never negative and never reaches
    // a full second.
    QVERIFY(reading.nanoseconds >= 0 && reading.nanoseconds < 1000000000);
    const double now = double(reading.seconds) + reading.nanoseconds / 1e9;
    // Milliseconds of the Qt clock bound the reading, which keeps its fraction.
    QVERIFY2(now >= before - 0.001 && now <= after + 0.001, qPrintable(QString::number(now, 'f')));
    const Date inOneHour(now + 3600.0);
    // Time has moved on since the reading, so the interval is at most an hour; ten seconds are
    // allowed for a slow machine.
    const double interval = inOneHour.timeIntervalSinceNow();
    QVERIFY(interval <= 3600.0 && interval > 3590.0);
}

QTEST_GUILESS_MAIN(DateTest)
#include "tst_date.moc"
