// Reading and writing single autostart entries: the Exec quoting both ways, the string escapes
// underneath it, and which texts count as an enabled entry.
#include "platform/xdg/DesktopEntry.h"

#include <QTest>

#include <optional>
#include <string>

using platform::xdg::formatEntryForProgram;
using platform::xdg::programOfExec;
using platform::xdg::readEntry;

// Lets QTest carry the optional as a column type. It has to stand at file scope, before the first
// addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(std::optional<std::string>)

class DesktopEntryTest : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs the slots by name: each slot ending in _data fills the table, then its partner
    // runs once per row. Renaming one without the other leaves QFETCH with no data.
    void execProgram_data();
    void execProgram();
    void writtenProgramReadsBack_data();
    void writtenProgramReadsBack();
    void unwritablePathsAreRefused_data();
    void unwritablePathsAreRefused();
    void entryKinds_data();
    void entryKinds();
};

void DesktopEntryTest::execProgram_data() {
    QTest::addColumn<QByteArray>("exec");
    QTest::addColumn<std::optional<std::string>>("program");
    // The empty optional, expected wherever the value names no program. It differs from an
    // optional holding an empty string, so a parser returning "" for the last two rows would fail.
    const std::optional<std::string> malformed;
    QTest::newRow("plain with arguments")
        << QByteArray("/usr/bin/clock --quiet %U") << std::optional<std::string>("/usr/bin/clock");
    QTest::newRow("bare name") << QByteArray("clock") << std::optional<std::string>("clock");
    QTest::newRow("leading spaces")
        << QByteArray("  /bin/x") << std::optional<std::string>("/bin/x");
    QTest::newRow("quoted with space") << QByteArray("\"/opt/My Clock/clock\" -x")
                                       << std::optional<std::string>("/opt/My Clock/clock");
    QTest::newRow("quoted escapes")
        << QByteArray(R"("/a\"b\`c\$d\\e")") << std::optional<std::string>(R"(/a"b`c$d\e)");
    QTest::newRow("double percent")
        << QByteArray("\"/a%%b\"") << std::optional<std::string>("/a%b");
    QTest::newRow("single quote inside quotes")
        << QByteArray("\"/it's\"") << std::optional<std::string>("/it's");
    QTest::newRow("unquoted space escape") << QByteArray(R"(/My\ Clock)") << malformed;
    QTest::newRow("unquoted dollar") << QByteArray("/a$b") << malformed;
    QTest::newRow("shell single quotes") << QByteArray("'/My Clock'") << malformed;
    QTest::newRow("unknown escape in quotes") << QByteArray(R"("/a\nb")") << malformed;
    QTest::newRow("unclosed quote") << QByteArray("\"/a b") << malformed;
    QTest::newRow("text after closing quote") << QByteArray("\"/a\"b") << malformed;
    // A field code stands for something the launcher fills in, so it cannot name the program. Only
    // %% is a literal percent sign, as in the row that turns /a%%b into /a%b.
    QTest::newRow("field code as program") << QByteArray("%f") << malformed;
    QTest::newRow("lone percent") << QByteArray("/a%") << malformed;
    QTest::newRow("empty") << QByteArray("") << malformed;
    QTest::newRow("empty quotes") << QByteArray("\"\"") << malformed;
}

void DesktopEntryTest::execProgram() {
    QFETCH(QByteArray, exec);
    QFETCH(std::optional<std::string>, program);
    QCOMPARE(programOfExec(exec.toStdString()), program);
}

void DesktopEntryTest::writtenProgramReadsBack_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("plain") << QByteArray("/usr/bin/orvanta-clock-2016");
    QTest::newRow("spaces and quotes") << QByteArray("/home/a b/it's \"the\" clock");
    QTest::newRow("shell characters") << QByteArray("/tmp/$(touch x);`id`|&<>*?#~(1)");
    // The path holds a backslash followed by the letter n, which must not come back as a newline.
    // It passes through both layers of escaping, so undoing them in the wrong order would show
    // here.
    QTest::newRow("percent and backslash") << QByteArray("/tmp/100% \\n\\\\ %f");
    QTest::newRow("newline tab return") << QByteArray("/tmp/a\nb\tc\rd");
    QTest::newRow("leading space in name") << QByteArray("/tmp/ x");
    // Only the first equals sign of a line ends the key; the one in the path belongs to the value.
    QTest::newRow("equals sign") << QByteArray("/tmp/a=b/clock");
    QTest::newRow("non-ASCII") << QByteArray("/opt/Orvanta Clé/時計");
}

// What we write, a desktop reads back as exactly that program, enabled.
void DesktopEntryTest::writtenProgramReadsBack() {
    QFETCH(QByteArray, path);
    const std::optional<std::string> text = formatEntryForProgram(path.toStdString());
    // QVERIFY leaves the test function on failure, which is what makes dereferencing the optional
    // below valid.
    QVERIFY(text);
    const auto facts = readEntry(*text);
    QVERIFY(facts);
    QVERIFY(facts->enabled);
    QCOMPARE(facts->program, std::optional<std::string>(path.toStdString()));
    // Every line is one key: no character of the path broke the line structure.
    QCOMPARE(QByteArray::fromStdString(*text).count('\n'), 5);
}

void DesktopEntryTest::unwritablePathsAreRefused_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("relative") << QByteArray("bin/clock");
    QTest::newRow("not UTF-8") << QByteArray("/tmp/\xff\xfe clock");
    // The bytes C0 AF are a two-byte spelling of 0x2F, the slash. UTF-8 allows only the shortest
    // form, so a decoder that merely combines the bits would wrongly accept them.
    QTest::newRow("overlong UTF-8") << QByteArray("/tmp/\xc0\xaf");
    // Newline, tab and return are control characters too, but they have string escapes and are
    // written above; this one has none.
    QTest::newRow("escape character") << QByteArray("/tmp/\x1b[31m");
    // 0x7F lies above the printable range, so a test for bytes below 0x20 alone would miss it.
    QTest::newRow("delete character") << QByteArray("/tmp/\x7f");
}

void DesktopEntryTest::unwritablePathsAreRefused() {
    QFETCH(QByteArray, path);
    QCOMPARE(formatEntryForProgram(path.toStdString()), std::nullopt);
}

// Well-formed and enabled are separate answers: a hidden entry or a link still parses but starts
// nothing. Rows that do not parse carry false for enabled, which is never compared.
void DesktopEntryTest::entryKinds_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("wellFormed");
    QTest::addColumn<bool>("enabled");
    // Ends in a newline, so that a row can append a further key to the same group.
    const QByteArray head = "[Desktop Entry]\nType=Application\nName=x\nExec=/bin/x\n";
    QTest::newRow("enabled") << head << true << true;
    QTest::newRow("comments and other groups")
        << "# c\n\n" + head + "[Desktop Action a]\nExec=/bin/y\n"
        << true << true;
    QTest::newRow("hidden") << head + "Hidden=true\n" << true << false;
    QTest::newRow("hidden false") << head + "Hidden=false\n" << true << true;
    QTest::newRow("switched off") << head + "X-GNOME-Autostart-enabled=false\n" << true << false;
    QTest::newRow("link type") << QByteArray("[Desktop Entry]\nType=Link\nName=x\nURL=/\n") << true
                               << false;
    QTest::newRow("no type") << QByteArray("[Desktop Entry]\nName=x\nExec=/bin/x\n") << true
                             << false;
    // Comments and blank lines may come before [Desktop Entry], but another group may not.
    QTest::newRow("other first group") << "[Other]\na=b\n" + head << false << false;
    QTest::newRow("no group") << QByteArray("Exec=/bin/x\n") << false << false;
    QTest::newRow("empty") << QByteArray() << false << false;
    QTest::newRow("not UTF-8") << head + "Comment=\xff\n" << false << false;
    // The length is given because the bytes include zeros, at which the array would otherwise end
    // after 7 of the 10. The literal is split because E is a hex digit and would be read as part
    // of \x7f.
    QTest::newRow("binary") << QByteArray("\x7f"
                                          "ELF\x02\x01\x01\0\0\0",
                                          10)
                            << false << false;
    QTest::newRow("line without key") << head + "garbage\n" << false << false;
}

void DesktopEntryTest::entryKinds() {
    QFETCH(QByteArray, text);
    QFETCH(bool, wellFormed);
    QFETCH(bool, enabled);
    // Built from pointer and size, so that zero bytes reach the reader too.
    const auto facts = readEntry(std::string_view(text.constData(), std::size_t(text.size())));
    QCOMPARE(facts.has_value(), wellFormed);
    if (facts)
        QCOMPARE(facts->enabled, enabled);
}

QTEST_GUILESS_MAIN(DesktopEntryTest)
#include "tst_desktopentry.moc"
