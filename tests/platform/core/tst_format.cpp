/*
 * Checks the printf-style formatting of strings and the log lines written to standard error. The
 * log cases run a call while standard error is captured, then take the line apart with one shared
 * pattern and compare its stamp, process, thread and message. Time zone and locale belong to the
 * whole process, so the cases that change them rely on cleanup() or a scope guard to set them
 * again.
 */
#include "platform/Format.h"
#include "tests/support/LogCapture.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <thread>

class FormatTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void paddedIntegers_data();
    void paddedIntegers();
    void textOfAnyLength_data();
    void textOfAnyLength();
    void logLine_data();
    void logLine();
    void logLineEndsOnce();
    void logNamesTheCallingThread();
    void logStampsLocalTime();
    void numbersIgnoreTheLocale_data();
    void numbersIgnoreTheLocale();
};

namespace {

// Runs `write` with standard error sent into a pipe and returns what it wrote there.
template <class Write> QByteArray captureStandardError(Write write) {
    // Made before `write` runs, so that nothing written escapes it.
    orvanta::testing::LogCapture capture;
    write();
    return capture.written();
}

// The groups are the stamp, the process id, the thread id and the message. The program's name is
// part of the pattern, so the test's executable has to be called tst_format.
const QString linePattern =
    QStringLiteral(R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) tst_format\[(\d+):(\d+)\] (.*)\n$)");

QRegularExpressionMatch matchLogLine(const QByteArray& line) {
    // The option lets the message group take in newlines. Without it "done\n\n" would match with
    // the message "done", as $ also matches before a last newline; with it the message is "done\n"
    // and the comparison fails.
    static const QRegularExpression pattern(linePattern,
                                            QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(QString::fromUtf8(line));
}

void setTimeZone(const QByteArray& zone) {
    qputenv("TZ", zone);
    tzset();
}

} // namespace

void FormatTest::cleanup() {
    setTimeZone("UTC");
}

void FormatTest::paddedIntegers_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("threeDigits");
    QTest::addColumn<QString>("twoDigits");
    QTest::newRow("7") << 7 << "007"
                       << "07";
    QTest::newRow("0") << 0 << "000"
                       << "00";
    QTest::newRow("1000 is never cut") << 1000 << "1000"
                                       << "1000";
    // The width is a minimum for the whole text: -5 in three places has room for one zero, in two
    // places for none.
    QTest::newRow("-5 counts the minus in the width") << -5 << "-05"
                                                      << "-5";
    QTest::newRow("INT_MAX") << INT_MAX << "2147483647"
                             << "2147483647";
    QTest::newRow("INT_MIN") << INT_MIN << "-2147483648"
                             << "-2147483648";
}

void FormatTest::paddedIntegers() {
    QFETCH(int, value);
    QFETCH(QString, threeDigits);
    QFETCH(QString, twoDigits);
    QCOMPARE(QString::fromStdString(platform::stringWithFormat("%03d", value)), threeDigits);
    QCOMPARE(QString::fromStdString(platform::stringWithFormat("%02d", value)), twoDigits);
}

void FormatTest::textOfAnyLength_data() {
    QTest::addColumn<int>("length");
    // With the two digits added, the lengths 254 to 257 give texts of 256 to 259 characters,
    // around a usual buffer size; the last is far beyond it.
    for (int length : {0, 1, 254, 255, 256, 257, 100000})
        QTest::addRow("%d characters", length) << length;
}

void FormatTest::textOfAnyLength() {
    QFETCH(int, length);
    const std::string filler(std::size_t(length), 'x');
    // The number comes after the filler, so a text cut short loses it.
    const std::string text = platform::stringWithFormat("%s%d", filler.c_str(), 42);
    QCOMPARE(text.size(), filler.size() + 2);
    QCOMPARE(text, filler + "42");
}

void FormatTest::logLine_data() {
    QTest::addColumn<double>("interval");
    QTest::addColumn<QString>("message");
    QTest::newRow("zero") << 0.0 << "interval: 0.000000";
    QTest::newRow("fraction") << 59.999 << "interval: 59.999000";
    QTest::newRow("a thousand days") << 86400000.0 << "interval: 86400000.000000";
    // Rounds to zero at six decimals but keeps its sign, as printf does.
    QTest::newRow("negative below six decimals") << -0.0000004 << "interval: -0.000000";
    QTest::newRow("a day past") << -86400.0 << "interval: -86400.000000";
}

void FormatTest::logLine() {
    QFETCH(double, interval);
    QFETCH(QString, message);
    const QByteArray line = captureStandardError([&] { platform::log("interval: %f", interval); });
    const QRegularExpressionMatch match = matchLogLine(line);
    QVERIFY2(match.hasMatch(), line.constData());
    QCOMPARE(match.captured(2).toLongLong(), QCoreApplication::applicationPid());
    // The case logs from the thread it runs on, so that thread's id is expected.
    QCOMPARE(match.captured(3).toLongLong(), static_cast<long long>(gettid()));
    QCOMPARE(match.captured(4), message);
}

void FormatTest::logLineEndsOnce() {
    // The newline comes in through the argument, so looking at the format alone would not find it.
    // The line must still end in just one.
    const QByteArray line = captureStandardError([] { platform::log("%s", "done\n"); });
    const QRegularExpressionMatch match = matchLogLine(line);
    QVERIFY2(match.hasMatch(), line.constData());
    QCOMPARE(match.captured(4), QStringLiteral("done"));
}

void FormatTest::logNamesTheCallingThread() {
    pid_t threadId = 0;
    const QByteArray line = captureStandardError([&] {
        std::thread worker([&] {
            threadId = gettid();
            platform::log("from a worker");
        });
        // Joined inside the capture, so the line is written before the capture ends and threadId
        // can be read below without a race.
        worker.join();
    });
    const QRegularExpressionMatch match = matchLogLine(line);
    QVERIFY2(match.hasMatch(), line.constData());
    // On Linux the main thread's id equals the process id, so this shows that the two ids in the
    // line must differ here.
    QVERIFY(threadId != getpid());
    QCOMPARE(match.captured(3).toLongLong(), static_cast<long long>(threadId));
}

void FormatTest::logStampsLocalTime() {
    // Half an hour off any whole-hour zone, so a stamp in UTC cannot pass.
    setTimeZone("Asia/Kolkata");
    // 19800 seconds are five and a half hours. A zone that cannot be found falls back to UTC,
    // where this case would prove nothing.
    if (QDateTime::currentDateTime().offsetFromUtc() != 19800)
        QSKIP("the time zone database (Debian tzdata) is not installed");
    const QByteArray line = captureStandardError([] { platform::log("stamped"); });
    const QRegularExpressionMatch match = matchLogLine(line);
    QVERIFY2(match.hasMatch(), line.constData());
    // The text names no zone, so Qt reads it as local time, which is what the stamp should be.
    const QDateTime stamp = QDateTime::fromString(match.captured(1), "yyyy-MM-dd HH:mm:ss.zzz");
    QVERIFY(stamp.isValid());
    const QDateTime localNow = QDateTime::currentDateTime();
    // A minute leaves room for a slow run and is far below the 19800 seconds by which a UTC stamp
    // would be off.
    QVERIFY2(qAbs(stamp.msecsTo(localNow)) < 60 * 1000, qPrintable(match.captured(1)));
}

void FormatTest::numbersIgnoreTheLocale_data() {
    QTest::addColumn<QByteArray>("locale");
    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8", "tr_TR.UTF-8"})
        QTest::newRow(locale) << QByteArray(locale);
}

// Qt sets the process's locale from the environment, as users' sessions set it.
void FormatTest::numbersIgnoreTheLocale() {
    QFETCH(QByteArray, locale);
    // Copied into the array, because later calls to setlocale() may overwrite the string it
    // returns.
    const QByteArray previous = std::setlocale(LC_ALL, nullptr);
    // Restores the locale on each way out, including a skip or a failed comparison, which return
    // early.
    const auto restore = qScopeGuard([&previous] { std::setlocale(LC_ALL, previous.constData()); });
    if (!std::setlocale(LC_ALL, locale.constData()))
        QSKIP("the locale is not built (Debian's locales package has its sources)");
    char inLocale[16];
    // Shows first that the locale is in force and writes a decimal comma; otherwise the checks
    // below would pass without testing anything.
    std::snprintf(inLocale, sizeof inLocale, "%.1f", 0.5);
    QCOMPARE(QByteArray(inLocale), QByteArray("0,5"));

    QCOMPARE(platform::stringWithFormat("%f %03d", -0.25, 16551), std::string("-0.250000 16551"));
    const QByteArray line = captureStandardError([] { platform::log("interval: %f", 500001.0); });
    const QRegularExpressionMatch match = matchLogLine(line);
    QVERIFY2(match.hasMatch(), line.constData());
    QCOMPARE(match.captured(4), QStringLiteral("interval: 500001.000000"));
}

QTEST_GUILESS_MAIN(FormatTest)
#include "tst_format.moc"
