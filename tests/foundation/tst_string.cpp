/*
 * Checks the ordering of two UTF-8 texts, where canonically equivalent spellings count as equal
 * but case, accents and compatibility forms do not. Bytes that are not valid UTF-8 must still
 * compare in a definite order. Each row is compared in both directions.
 */
#include "platform/String.h"

#include <QTest>

class StringTest : public QObject {
    Q_OBJECT

private slots:
    void compare_data();
    void compare();
};

void StringTest::compare_data() {
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QByteArray>("right");
    QTest::addColumn<int>("order");
    QTest::newRow("same path") << QByteArray("/usr/bin/clock") << QByteArray("/usr/bin/clock") << 0;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << 0;
    QTest::newRow("case differs") << QByteArray("/opt/Clock") << QByteArray("/opt/clock") << -1;
    // U+00E9 against e followed by U+0301: different bytes, same canonical form.
    QTest::newRow("precomposed and decomposed e acute")
        << QByteArray("/home/ren\xc3\xa9/clock") << QByteArray("/home/rene\xcc\x81/clock") << 0;
    // Acute above and dot below have different combining classes, so normalizing puts them in one
    // order, whichever came first.
    QTest::newRow("combining marks in either order")
        << QByteArray("a\xcc\x81\xcc\xa3") << QByteArray("a\xcc\xa3\xcc\x81") << 0;
    QTest::newRow("accent is not folded") << QByteArray("cafe") << QByteArray("caf\xc3\xa9") << -1;
    QTest::newRow("trailing slash") << QByteArray("/opt/clock") << QByteArray("/opt/clock/") << -1;
    // The ligature U+FB01 equals "fi" just under compatibility normalization; here it stays
    // distinct and sorts after "f".
    QTest::newRow("ligature fi") << QByteArray("\xef\xac\x81le") << QByteArray("file") << 1;
    QTest::newRow("full-width A") << QByteArray("\xef\xbc\xa1") << QByteArray("A") << 1;
    QTest::newRow("same invalid bytes") << QByteArray("/opt/\xff") << QByteArray("/opt/\xff") << 0;
    QTest::newRow("different invalid bytes")
        << QByteArray("/opt/\xfe") << QByteArray("/opt/\xff") << -1;
    QTest::newRow("Latin-1 e acute against UTF-8")
        << QByteArray("ren\xe9") << QByteArray("ren\xc3\xa9") << 1;
    // The overlong form must not be decoded to a slash, or two different paths would match.
    QTest::newRow("overlong slash against slash") << QByteArray("\xc0\xaf") << QByteArray("/") << 1;
    QTest::newRow("truncated sequence") << QByteArray("ren\xc3") << QByteArray("ren\xc3\xa9") << -1;
    // Replacing bad sequences with U+FFFD before comparing would make these two equal.
    QTest::newRow("encoded surrogate against replacement")
        << QByteArray("\xed\xa0\x80") << QByteArray("\xef\xbf\xbd") << -1;
    // The explicit length keeps the bytes after the NUL, where the two texts first differ.
    QTest::newRow("embedded NUL") << QByteArray("a\0b", 3) << QByteArray("a\0c", 3) << -1;
}

void StringTest::compare() {
    QFETCH(QByteArray, left);
    QFETCH(QByteArray, right);
    QFETCH(int, order);
    const std::string_view leftText(left.constData(), std::size_t(left.size()));
    const std::string_view rightText(right.constData(), std::size_t(right.size()));
    // The result must be exactly -1, 0 or 1, not just of the right sign; swapping the sides must
    // negate it.
    QCOMPARE(platform::compare(leftText, rightText), order);
    QCOMPARE(platform::compare(rightText, leftText), -order);
}

QTEST_GUILESS_MAIN(StringTest)
#include "tst_string.moc"
