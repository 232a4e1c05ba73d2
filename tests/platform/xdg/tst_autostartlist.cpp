// The login-items list over temporary XDG autostart directories: which files are items and in
// what order, insertion, removal, and what it never touches; then whether independent launchers
// (GLib's, systemd's autostart generator) start exactly the program from an entry it wrote.
#include "tests/support/AutostartFixture.h"
#include "tests/support/FileFaults.h"

#include "platform/SharedFileList.h"
#include "platform/Url.h"
#include "platform/xdg/DesktopEntry.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

#include <csignal>
#include <ctime>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::SharedFileList;
using platform::SharedFileListError;
using platform::SharedFileListItem;
using platform::Url;
using platform::xdg::EntryLabel;

namespace {

using Listed = QList<std::pair<int, QString>>;
using Reason = SharedFileListError::Reason;

// Aborts the whole run when the list cannot be opened, so callers use the result unchecked; a case
// that expects opening to fail must call create itself. Each case builds its fixture, and makes
// its own changes to the environment, before calling this.
SharedFileList openList() {
    auto list = SharedFileList::create(SharedFileList::Type::sessionLoginItems);
    if (!list)
        qFatal("the autostart list cannot be opened");
    return std::move(*list);
}

// Goes through the file name encoding, so the URL holds the bytes the file has on disk. Paths that
// are not valid UTF-8 cannot take this way through QString.
Url location(const QString& path) {
    return Url::fileURLWithPath(QFile::encodeName(path).toStdString());
}

// Removes every item of a fresh snapshot that resolves to `program`; the results of removeItem.
QList<int> removeItemsFor(const QString& program) {
    // A zero in the results is a removal that succeeded, and a program with no item gives an empty
    // list. Comparing with a list of zeros therefore checks both how many items there were and how
    // each removal went.
    SharedFileList list = openList();
    // The loop walks this snapshot and not the live list, so removing an item does not shift the
    // indexes of those still to come.
    const auto snapshot = list.copySnapshot();
    QList<int> results;
    for (std::size_t index = 0; index < snapshot->count(); ++index) {
        std::optional<platform::ResolvedLocation> resolved;
        // The status is tested first because the location is read only if the item resolved; items
        // that fail to resolve are passed over, not removed.
        if (snapshot->objectAtIndex(index).resolve(resolved) == SharedFileListItem::resolved &&
            QString::fromStdString(resolved->url().path()) == program)
            results.append(list.removeItem(snapshot->objectAtIndex(index)));
    }
    return results;
}

// Root passes the kernel's file permission checks whatever the mode bits say, so the cases that
// take permissions away cannot fail as they expect and are skipped. The effective user is the one
// those checks go by.
bool runningAsRoot() {
    return ::geteuid() == 0;
}

} // namespace

// Qt Test runs the private slots as cases and takes the rows of a case from the slot of the same
// name ending in _data. The handle counter is a member of the test object, so it is there before
// the first case and stays through the last.
class AutostartListTest : public QObject {
    Q_OBJECT

private slots:
    void listsEffectiveEntriesInOrder();
    void brokenFilesAreItemsThatFailToResolve_data();
    void brokenFilesAreItemsThatFailToResolve();
    void itemResolvesToItsProgramsPlace_data();
    void itemResolvesToItsProgramsPlace();
    void insertWritesOneEntryAndReusesIt();
    void insertIsLast();
    void insertKeepsOtherFilesOfTheName_data();
    void insertKeepsOtherFilesOfTheName();
    void insertFindsSystemEntryOfTheProgram();
    void insertCountsOnlyTheSameFileAsListed_data();
    void insertCountsOnlyTheSameFileAsListed();
    void insertCountsOnlyEntriesStartedHere_data();
    void insertCountsOnlyEntriesStartedHere();
    void secondCopyFindsTheFirstCopysEntry_data();
    void secondCopyFindsTheFirstCopysEntry();
    void killedWriterLeavesNoTemporary_data();
    void killedWriterLeavesNoTemporary();
    void noStartablePartialEntryAtAnySync_data();
    void noStartablePartialEntryAtAnySync();
    void insertRefusesUnwritablePath_data();
    void insertRefusesUnwritablePath();
    void insertIntoReadOnlyDirectoryWritesNothing();
    void removal_data();
    void removal();
    void removalSparesFileChangedSinceSnapshot();
    void snapshotIgnoresLaterChanges();
    void listThatCannotBeOpened_data();
    void listThatCannotBeOpened();
    void relativeConfigHomeFallsBackToHome();
    void createdDirectoriesArePrivate();
    void handlesAreCountedUntilReleased();
    void writtenEntryValidates();
    void entryTakesLauncherLabel_data();
    void entryTakesLauncherLabel();
    void glibLaunchesExactlyTheProgram_data();
    void glibLaunchesExactlyTheProgram();
    void systemdGeneratorReadsExactlyTheProgram_data();
    void systemdGeneratorReadsExactlyTheProgram();

private:
    // Counts the handles the cases take, for those that check that every one is given back.
    platform::SharedFileListHandleCounter handles_;
};

// Four items are expected out of two directories, ordered by the modification times given as the
// last argument of writeFile: 100, 100, 200, 300. The system entry at 200 falls between user
// entries, so the directories are merged before ordering and not listed one after the other.
void AutostartListTest::listsEffectiveEntriesInOrder() {
    AutostartFixture fixture;
    const QString a = fixture.makeProgram("bin/a");
    const QString b = fixture.makeProgram("bin/b");
    const QString c = fixture.makeProgram("bin/c");
    const QString d = fixture.makeProgram("bin/d");
    const QString other = fixture.makeProgram("bin/other");
    const QString user = fixture.userDirectory();
    const QString system = fixture.systemDirectory();
    // Shares time 100 with c.desktop below; the two must come out in this order.
    AutostartFixture::writeFile(user, "b.desktop", AutostartFixture::entryFor(a), 100);
    AutostartFixture::writeFile(user, "z.desktop", AutostartFixture::entryFor(b), 300);
    AutostartFixture::writeFile(user, "c.desktop", AutostartFixture::entryFor(c), 100);
    AutostartFixture::writeFile(system, "s.desktop", AutostartFixture::entryFor(d), 200);
    // Hidden by the user's same-named files, whatever those say.
    AutostartFixture::writeFile(system, "z.desktop", AutostartFixture::entryFor(other), 10);
    // Time 10 is older than that of every expected item, so this entry would show up at the head
    // of the list if its user file failed to hide it.
    AutostartFixture::writeFile(system, "hidden.desktop", AutostartFixture::entryFor(other), 10);
    AutostartFixture::writeFile(user, "hidden.desktop",
                                AutostartFixture::entryFor(other, "Hidden=true\n"));
    AutostartFixture::writeFile(system, "off.desktop", AutostartFixture::entryFor(other), 10);
    AutostartFixture::writeFile(
        user, "off.desktop",
        AutostartFixture::entryFor(other, "X-GNOME-Autostart-enabled=false\n"));
    // Not items at all.
    AutostartFixture::writeFile(user, "link.desktop",
                                "[Desktop Entry]\nType=Link\nName=l\nURL=/\n");
    // This file and the next hold a complete entry, so only their names can keep them out: one
    // lacks the .desktop suffix, the other has the form of the writer's own temporary files.
    AutostartFixture::writeFile(user, "notes.txt", AutostartFixture::entryFor(other));
    AutostartFixture::writeFile(user, ".tmp-1.partial", AutostartFixture::entryFor(other));
    // A directory is not an item even with the right suffix, whereas a FIFO or a dangling link of
    // such a name is one that cannot be read, as brokenFilesAreItemsThatFailToResolve expects.
    QDir().mkpath(user + "/folder.desktop");

    // The number is the status that resolving the item gave, 0 for success, and the string is the
    // place it resolved to, empty on failure.
    const Listed expected{{0, a}, {0, c}, {0, d}, {0, b}};
    QCOMPARE(AutostartFixture::listedItems(), expected);
}

void AutostartListTest::brokenFilesAreItemsThatFailToResolve_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("status");
    // A complete entry that would resolve. Rows that add to it or take its permissions away
    // therefore fail for that one reason.
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=x\nExec=/bin/sh\n";
    // Qt Test wants a row's value to have exactly the type of its column, so the enumerators are
    // turned into int before they are streamed.
    const int unreadable = SharedFileListItem::unreadable;
    // The literal is split because a hex escape takes in all hex digits that follow, and E is one.
    // The explicit length of 8 keeps the zero bytes, which would otherwise end the array after the
    // F.
    QTest::newRow("binary") << "file"
                            << QByteArray("\x7f"
                                          "ELF\0\0\0\x01",
                                          8)
                            << unreadable;
    // The bad bytes stand in a Comment that starting the program does not need; the file is
    // refused as a whole all the same.
    QTest::newRow("not UTF-8") << "file" << entry + "Comment=\xe9t\xe9\n" << unreadable;
    // Valid text, but more than 70,000 bytes of it, nearly all in one comment line: the size alone
    // makes it unreadable.
    QTest::newRow("oversized") << "file" << entry + "#" + QByteArray(70000, 'x') + "\n"
                               << unreadable;
    QTest::newRow("malformed") << "file" << QByteArray("[Desktop Entry\nExec=/bin/sh\n")
                               << unreadable;
    QTest::newRow("dangling link") << "link" << QByteArray() << unreadable;
    // Opening a FIFO for reading normally waits until something opens it for writing, so a reader
    // that treated it as a plain file would hang here.
    QTest::newRow("FIFO") << "fifo" << QByteArray() << unreadable;
    QTest::newRow("no permission") << "private" << entry << unreadable;
    QTest::newRow("no Exec") << "file" << QByteArray("[Desktop Entry]\nType=Application\nName=x\n")
                             << int(SharedFileListItem::noProgram);
    // Single quotes are reserved characters in Exec and do not quote; the value names no program
    // instead of being read as a shell would read it.
    QTest::newRow("Exec against the quoting rules")
        << "file" << QByteArray("[Desktop Entry]\nType=Application\nName=x\nExec='/bin/sh'\n")
        << int(SharedFileListItem::noProgram);
    // A bare name that is found nowhere gives no place to report. The absolute path of a missing
    // program does, and itemResolvesToItsProgramsPlace expects that one to resolve.
    QTest::newRow("program not on PATH")
        << "file"
        << QByteArray("[Desktop Entry]\nType=Application\nName=x\nExec=no-such-program-here\n")
        << int(SharedFileListItem::programMissing);
}

// A broken file is an item that fails to resolve, and the item after it is still read.
void AutostartListTest::brokenFilesAreItemsThatFailToResolve() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(int, status);
    if (kind == "private" && runningAsRoot())
        QSKIP("file permissions do not bind root");
    AutostartFixture fixture;
    const QString user = fixture.userDirectory();
    const QString broken = user + "/broken.desktop";
    // The link and FIFO rows put their file here with plain system calls, which do not create the
    // folder.
    QDir().mkpath(user);
    if (kind == "link")
        QVERIFY(QFile::link(fixture.root() + "/nowhere.desktop", broken));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(broken).constData(), 0644), 0);
    else
        AutostartFixture::writeFile(user, "broken.desktop", content);
    if (kind == "private")
        QVERIFY(QFile::setPermissions(broken, {}));
    // Older than good.desktop at 200, so the broken item comes first and the good one shows that
    // reading went on after it.
    AutostartFixture::setModified(broken, 100);
    const QString program = fixture.makeProgram("bin/good");
    AutostartFixture::writeFile(user, "good.desktop", AutostartFixture::entryFor(program), 200);

    const Listed expected{{status, QString()}, {0, program}};
    QCOMPARE(AutostartFixture::listedItems(), expected);
    // Listing must not delete what it cannot read. QFileInfo::exists follows links and is false
    // for a dangling one, so the link itself is asked about first.
    QVERIFY(QFileInfo(broken).isSymLink() || QFileInfo::exists(broken));
}

// The rows are built before the case has a fixture, so the temporary root is not known yet and the
// case fills it in.
void AutostartListTest::itemResolvesToItsProgramsPlace_data() {
    // The entry's program, "@ROOT@" standing for the fixture's root, and where it resolves to.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("place");
    QTest::newRow("program there, through a link") << "@ROOT@/linked/clock"
                                                   << "@ROOT@/bin/clock";
    // Not even the folder exists, so there is no link to follow and the path comes back as
    // written.
    QTest::newRow("program gone: the place it names") << "/nonexistent/x"
                                                      << "/nonexistent/x";
    // The file is gone but its folder is not: the link in the folder part is still followed and
    // the missing name is added to the result.
    QTest::newRow("program gone from a folder reached through a link") << "@ROOT@/linked/gone"
                                                                       << "@ROOT@/bin/gone";
    QTest::newRow("program gone, path with dot-dot") << "@ROOT@/bin/../bin/gone"
                                                     << "@ROOT@/bin/gone";
}

// The entry of a program removed while it runs still names that program's place, so that the
// program can find it.
void AutostartListTest::itemResolvesToItsProgramsPlace() {
    QFETCH(QString, program);
    QFETCH(QString, place);
    AutostartFixture fixture;
    fixture.makeProgram("bin/clock");
    // A link to the whole folder, so that linked/clock and bin/clock are two spellings of one
    // file.
    QVERIFY(QFile::link(fixture.root() + "/bin", fixture.root() + "/linked"));
    AutostartFixture::writeFile(
        fixture.userDirectory(), "clock.desktop",
        AutostartFixture::entryFor(program.replace("@ROOT@", fixture.root())));
    const Listed expected{{0, place.replace("@ROOT@", fixture.root())}};
    QCOMPARE(AutostartFixture::listedItems(), expected);
}

void AutostartListTest::insertWritesOneEntryAndReusesIt() {
    AutostartFixture fixture;
    // The entry is named after the last part of this path alone; the space and the accented letter
    // are in the folder, and have to survive being written to the entry and read back.
    const QString program = fixture.makeProgram("opt/Orvanta Clé/orvanta-clock-2016");
    const QString entryPath = fixture.userDirectory() + "/orvanta-clock-2016.desktop";
    {
        // The first list and its item go away with this block, so the second insertion works from
        // a newly opened list and can know of the entry only from the disk.
        SharedFileList list = openList();
        const auto item = list.insertItemLast(location(program));
        QVERIFY(item);
        std::optional<platform::ResolvedLocation> resolved;
        QCOMPARE(item->resolve(resolved), SharedFileListItem::resolved);
        QCOMPARE(QString::fromStdString(resolved->url().path()), program);
    }
    // Nothing but the entry: no temporary file is left behind.
    QCOMPARE(AutostartFixture::fileNames(fixture.userDirectory()),
             QStringList{"orvanta-clock-2016.desktop"});
    // Set far in the past so that a rewrite would show below even if it produced the same bytes:
    // the content is compared, and then the time, which must still be 100.
    AutostartFixture::setModified(entryPath, 100);
    const QByteArray written = AutostartFixture::contents(entryPath);

    SharedFileList list = openList();
    const auto again = list.insertItemLast(location(program));
    QVERIFY(again);
    std::optional<platform::ResolvedLocation> resolved;
    QCOMPARE(again->resolve(resolved), SharedFileListItem::resolved);
    QCOMPARE(QString::fromStdString(resolved->url().path()), program);
    QCOMPARE(AutostartFixture::fileNames(fixture.userDirectory()),
             QStringList{"orvanta-clock-2016.desktop"});
    QCOMPARE(AutostartFixture::contents(entryPath), written);
    QCOMPARE(QFileInfo(entryPath).lastModified().toSecsSinceEpoch(), 100);
}

// The new clock.desktop sorts by name ahead of both zz.desktop and zzz.desktop, so it can be last
// only by its modification time, which is the present against 100 and 200 seconds after the epoch.
// One of the older entries is in the system directory, so being last holds over both directories
// together.
void AutostartListTest::insertIsLast() {
    AutostartFixture fixture;
    const QString older = fixture.makeProgram("bin/older");
    const QString program = fixture.makeProgram("bin/clock");
    AutostartFixture::writeFile(fixture.userDirectory(), "zz.desktop",
                                AutostartFixture::entryFor(older), 100);
    AutostartFixture::writeFile(fixture.systemDirectory(), "zzz.desktop",
                                AutostartFixture::entryFor(older), 200);
    QVERIFY(openList().insertItemLast(location(program)));
    const Listed expected{{0, older}, {0, older}, {0, program}};
    QCOMPARE(AutostartFixture::listedItems(), expected);
}

void AutostartListTest::insertKeepsOtherFilesOfTheName_data() {
    QTest::addColumn<bool>("inSystemDirectory");
    QTest::addColumn<QByteArray>("content");
    const QByteArray otherProgram =
        "[Desktop Entry]\nType=Application\nName=x\nExec=/usr/bin/something-else\n";
    QTest::newRow("another program's entry") << false << otherProgram;
    // A user file of this name would hide the system's entry and so turn off another program,
    // which is why a name taken in the system directory counts as taken too.
    QTest::newRow("another program's system entry") << true << otherProgram;
    // The length is given because the zero bytes would otherwise make an empty array.
    QTest::newRow("an unreadable file") << false << QByteArray("\0\0\0", 3);
    // This file is not listed as an item, yet its name is taken: overwriting it would bring back
    // whatever it hides.
    QTest::newRow("a hiding entry")
        << false << QByteArray("[Desktop Entry]\nName=x\nHidden=true\n");
}

// A name taken in any autostart directory is left alone and the next free one is used.
void AutostartListTest::insertKeepsOtherFilesOfTheName() {
    QFETCH(bool, inSystemDirectory);
    QFETCH(QByteArray, content);
    AutostartFixture fixture;
    const QString program = fixture.makeProgram("bin/orvanta-clock-2016");
    const QString directory =
        inSystemDirectory ? fixture.systemDirectory() : fixture.userDirectory();
    AutostartFixture::writeFile(directory, "orvanta-clock-2016.desktop", content);

    QVERIFY(openList().insertItemLast(location(program)));
    QCOMPARE(AutostartFixture::contents(directory + "/orvanta-clock-2016.desktop"), content);
    // The new entry goes to the user's directory in each row, including the one where the name was
    // taken in the system directory, and gets the suffix -2.
    QVERIFY(QFileInfo::exists(fixture.userDirectory() + "/orvanta-clock-2016-2.desktop"));
    QCOMPARE(AutostartFixture::listedItems().last(), std::make_pair(0, program));
}

// An enabled system entry already starts the program at login: a second one is not added.
void AutostartListTest::insertFindsSystemEntryOfTheProgram() {
    AutostartFixture fixture;
    const QString program = fixture.makeProgram("bin/orvanta-clock-2016");
    // The file name has nothing in common with the program's, so the entry can be found only by
    // the program it starts.
    AutostartFixture::writeFile(fixture.systemDirectory(), "vendor-clock.desktop",
                                AutostartFixture::entryFor(program));
    QVERIFY(openList().insertItemLast(location(program)));
    QVERIFY(AutostartFixture::fileNames(fixture.userDirectory()).isEmpty());
}

// What counts is whether both names lead to the same file, not whether the paths are spelled
// alike: a link of either kind matches with a different path, while the twin does not match
// although it looks the same on screen.
void AutostartListTest::insertCountsOnlyTheSameFileAsListed_data() {
    // How the listed entry names the program, and whether that is the program.
    QTest::addColumn<QString>("named");
    QTest::addColumn<bool>("listed");
    QTest::newRow("the same path") << "same" << true;
    QTest::newRow("a symbolic link to it") << "symlink" << true;
    QTest::newRow("a hard link to it") << "hardlink" << true;
    QTest::newRow("its twin in the other Unicode normal form") << "twin" << false;
}

// On Linux the two normal forms of a name are two files: the twin's entry starts another program.
void AutostartListTest::insertCountsOnlyTheSameFileAsListed() {
    QFETCH(QString, named);
    QFETCH(bool, listed);
    AutostartFixture fixture;
    // One letter as the single code point U+00E9, and in the next line as e followed by the
    // combining accent U+0301. Their bytes differ, so these are two folders with a program in
    // each, and a comparison that normalised names would take one for the other.
    const QString program = fixture.makeProgram("Cl\u00e9/orvanta-clock-2016");
    const QString twin = fixture.makeProgram("Cle\u0301/orvanta-clock-2016");
    QString entryProgram = named == "twin" ? twin : program;
    if (named == "symlink" || named == "hardlink") {
        entryProgram = fixture.root() + "/other-name";
        const QByteArray from = QFile::encodeName(program);
        const QByteArray to = QFile::encodeName(entryProgram);
        // Both calls take the existing file first and the new name second, and return 0 on
        // success.
        QCOMPARE(named == "symlink" ? ::symlink(from.constData(), to.constData())
                                    : ::link(from.constData(), to.constData()),
                 0);
    }
    const QByteArray entry = AutostartFixture::entryFor(entryProgram);
    AutostartFixture::writeFile(fixture.userDirectory(), "listed.desktop", entry);

    QVERIFY(openList().insertItemLast(location(program)));
    // If the listed entry counts as the program's own, nothing is added. Otherwise one new entry
    // appears beside it, and in both cases the listed file keeps its bytes.
    QStringList expected{"listed.desktop"};
    if (!listed)
        expected.append("orvanta-clock-2016.desktop");
    QCOMPARE(AutostartFixture::fileNames(fixture.userDirectory()), expected);
    QCOMPARE(AutostartFixture::contents(fixture.userDirectory() + "/listed.desktop"), entry);
}

void AutostartListTest::insertCountsOnlyEntriesStartedHere_data() {
    // Lines added to an entry of the program, the session's desktops, and whether the desktop
    // starts that entry at login (so that inserting writes nothing).
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QByteArray>("desktops");
    QTest::addColumn<bool>("startsHere");
    QTest::newRow("only for another desktop")
        << QByteArray("OnlyShowIn=KDE;\n") << QByteArray("GNOME") << false;
    // XDG_CURRENT_DESKTOP is a colon-separated list and OnlyShowIn a semicolon-separated one; a
    // single name in common is enough, here GNOME.
    QTest::newRow("only for this desktop, among others")
        << QByteArray("OnlyShowIn=KDE;GNOME;\n") << QByteArray("ubuntu:GNOME") << true;
    // With no desktop named, none can match OnlyShowIn, so the entry does not start.
    QTest::newRow("only for a desktop, none current")
        << QByteArray("OnlyShowIn=GNOME;\n") << QByteArray() << false;
    QTest::newRow("not for this desktop")
        << QByteArray("NotShowIn=GNOME;\n") << QByteArray("ubuntu:GNOME") << false;
    QTest::newRow("not for another desktop")
        << QByteArray("NotShowIn=KDE;\n") << QByteArray("GNOME") << true;
    // Desktop names are compared with regard to case.
    QTest::newRow("desktop names differ in case")
        << QByteArray("OnlyShowIn=gnome;\n") << QByteArray("GNOME") << false;
    QTest::newRow("TryExec missing")
        << QByteArray("TryExec=/nonexistent/clock\n") << QByteArray("GNOME") << false;
    // The file named here exists, so it is the missing execute permission that makes TryExec fail.
    QTest::newRow("TryExec not executable")
        << QByteArray("TryExec=@PLAIN@\n") << QByteArray("GNOME") << false;
    QTest::newRow("TryExec installed")
        << QByteArray("TryExec=@PROGRAM@\n") << QByteArray("GNOME") << true;
}

// An entry the desktop would not start here does not stand for the program at this login, but
// it is still the program's entry: Don't Run takes it away with the one written beside it.
void AutostartListTest::insertCountsOnlyEntriesStartedHere() {
    QFETCH(QByteArray, lines);
    QFETCH(QByteArray, desktops);
    QFETCH(bool, startsHere);
    AutostartFixture fixture;
    const QString program = fixture.makeProgram("bin/orvanta-clock-2016");
    AutostartFixture::writeFile(fixture.root(), "plain", "not a program");
    // Works on the case's own copy of the row's value and leaves rows without a placeholder as
    // they are.
    lines.replace("@PROGRAM@", QFile::encodeName(program))
        .replace("@PLAIN@", QFile::encodeName(fixture.root() + "/plain"));
    AutostartFixture::writeFile(fixture.userDirectory(), "vendor.desktop",
                                AutostartFixture::entryFor(program, lines));
    // Kept to the end of the case, so the insertion and the later removal see the same desktops.
    const ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", desktops);

    QVERIFY(openList().insertItemLast(location(program)));
    QCOMPARE(AutostartFixture::fileNames(fixture.userDirectory()).size(), startsHere ? 1 : 2);
    // The parentheses matter: this is a list of one or two zeros, while braces would make a list
    // holding the count and a zero. One zero for each entry means that every removal succeeded,
    // also that of the entry not started here, which is still listed and still resolves to the
    // program.
    QCOMPARE(removeItemsFor(program), QList<int>(startsHere ? 1 : 2, 0));
    QVERIFY(AutostartFixture::fileNames(fixture.userDirectory()).isEmpty());
}

namespace {

// How a file system puts a new file in place: unnamed files, renames that refuse to replace,
// hard links; each row goes without one more of them.
void addPlacingRows() {
    QTest::addColumn<bool>("unnamedFiles");
    QTest::addColumn<bool>("renameFlags");
    QTest::addColumn<bool>("hardLinks");
    QTest::newRow("unnamed file linked into place") << true << true << true;
    QTest::newRow("temporary renamed without replacing") << false << true << true;
    QTest::newRow("temporary linked, no rename flags") << false << false << true;
    // With nothing left to fall back on, the entry's own name exists before its content is
    // complete. That is the state noStartablePartialEntryAtAnySync allows only while the file
    // reads as no entry.
    QTest::newRow("created in place, no links either") << false << false << false;
}

// The faults of the current row of addPlacingRows().
fileFaults::Faults placingFaults() {
    QFETCH(bool, unnamedFiles);
    QFETCH(bool, renameFlags);
    QFETCH(bool, hardLinks);
    fileFaults::Faults faults;
    faults.noUnnamedFiles = !unnamedFiles;
    faults.noRenameFlags = !renameFlags;
    faults.noHardLinks = !hardLinks;
    return faults;
}

} // namespace

void AutostartListTest::secondCopyFindsTheFirstCopysEntry_data() {
    addPlacingRows();
}

// Two copies add themselves at once: while one has written its entry and is about to put it in
// place, the other puts its own there. The later one must find that entry, write nothing, and
// not take the lost race for a failure.
void AutostartListTest::secondCopyFindsTheFirstCopysEntry() {
    AutostartFixture fixture;
    const QString program = fixture.makeProgram("bin/orvanta-clock-2016");
    // The names follow the order in which the entries get into place, not the order of the calls:
    // the insertion inside the hook starts later but finishes first, and the outer one then finds
    // the name taken.
    std::optional<SharedFileListItem> first;
    SharedFileListError firstError;
    fileFaults::Faults faults = placingFaults();
    // The hook holds references to the program, the first result and its error, so these are
    // declared ahead of the scope that keeps the hook and outlive it.
    faults.beforePlacing = [&] {
        first = openList().insertItemLast(location(program), &firstError);
    };
    const fileFaults::ScopedFaults scope(std::move(faults));

    SharedFileList list = openList();
    SharedFileListError secondError;
    const std::optional<SharedFileListItem> second =
        list.insertItemLast(location(program), &secondError);
    QVERIFY(first);
    QVERIFY(second);
    QCOMPARE(firstError.reason, Reason::none);
    QCOMPARE(secondError.reason, Reason::none);
    // Losing the race makes a system call fail inside the insertion. That error number must not
    // reach the caller along with a successful result.
    QCOMPARE(secondError.code, 0);
    // A single file means that the loser neither took the next free name,
    // orvanta-clock-2016-2.desktop, nor left its temporary behind.
    QCOMPARE(AutostartFixture::fileNames(fixture.userDirectory()),
             QStringList{"orvanta-clock-2016.desktop"});
    const Listed expected{{0, program}};
    QCOMPARE(AutostartFixture::listedItems(), expected);
}

// SIGKILL cannot be caught, and the child resets SIGTERM to its default action, so in no row does
// the dying writer get to clean up after itself.
void AutostartListTest::killedWriterLeavesNoTemporary_data() {
    QTest::addColumn<bool>("unnamedFiles");
    QTest::addColumn<int>("signal");
    QTest::newRow("unnamed file, killed") << true << int(SIGKILL);
    QTest::newRow("unnamed file, terminated") << true << int(SIGTERM);
    QTest::newRow("temporary name, killed") << false << int(SIGKILL);
    QTest::newRow("temporary name, terminated") << false << int(SIGTERM);
}

// A writer that dies after writing and before putting the file in place leaves no name behind;
// where the file system has no unnamed files, the next write removes what it left, but never
// the temporary of a writer still at work, however old.
void AutostartListTest::killedWriterLeavesNoTemporary() {
    QFETCH(bool, unnamedFiles);
    // This local hides the C function of the same name, which is why the child has to call it as
    // ::signal.
    QFETCH(int, signal);
    AutostartFixture fixture;
    const QString user = fixture.userDirectory();
    QDir().mkpath(user);
    // The child sends one byte when its entry is written but not yet in place. The parent waits in
    // read for that byte, so it looks at the folder at the right moment without any delay being
    // guessed.
    int pipeEnds[2];
    QCOMPARE(::pipe(pipeEnds), 0);
    // The child leaves by a signal or by _exit and never returns from this function. No destructor
    // runs in it, so the copy of the fixture that it inherited does nothing to the files the
    // parent still works with.
    const pid_t writer = ::fork();
    QVERIFY(writer >= 0);
    if (writer == 0) {
        // As the program itself: no handler of the test framework's catches the signal.
        ::signal(SIGTERM, SIG_DFL);
        fileFaults::Faults faults;
        faults.noUnnamedFiles = !unnamedFiles;
        // Runs between writing and placing. It reports, then sleeps for good, with the loop there
        // because pause returns when a signal handler has run. If the byte cannot be sent, the
        // child exits and the check for death by a signal fails in the parent.
        faults.beforePlacing = [&] {
            const char written = 'w';
            if (::write(pipeEnds[1], &written, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        };
        const fileFaults::ScopedFaults scope(std::move(faults));
        // Not expected to return. If the hook is never reached, the child exits normally, its end
        // of the pipe closes and the parent reads 0 bytes instead of 1.
        openList().insertItemLast(location(fixture.makeProgram("bin/held")));
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    char written = 0;
    // The parent has closed its own writing end by now. Otherwise a child that died without
    // reporting would leave this read waiting for ever.
    const ssize_t got = ::read(pipeEnds[0], &written, 1);
    ::close(pipeEnds[0]);
    // Taken while the writer is stopped: with unnamed files there is nothing to see, otherwise
    // there is its one temporary.
    const QStringList held = AutostartFixture::fileNames(user);
    // Moves every file in the folder one hour into the past, so that a temporary looks abandoned
    // if its age is all that is considered.
    const auto ageAll = [&] {
        for (const QString& name : AutostartFixture::fileNames(user))
            AutostartFixture::setModified(user + '/' + name, std::time(nullptr) - 3600);
    };
    // Another insertion runs while the writer is still alive. It must leave the temporary alone
    // although that now looks an hour old, which the comparison of whileHeld checks further down.
    if (!unnamedFiles) {
        ageAll();
        QVERIFY(openList().insertItemLast(location(fixture.makeProgram("bin/a"))));
    }
    const QStringList whileHeld = AutostartFixture::fileNames(user);
    ::kill(writer, signal);
    int status = 0;
    QCOMPARE(::waitpid(writer, &status, 0), writer);
    // Checked only after waitpid: a failing check returns from the case at once, and before this
    // point it would leave the child behind, asleep.
    QCOMPARE(got, 1);
    // Tells a death by the signal from an exit through one of the child's _exit calls.
    QVERIFY(WIFSIGNALED(status));

    // An unnamed file vanishes with its last descriptor, so the kernel has done the cleaning and
    // there is nothing for a later insertion to remove.
    if (unnamedFiles) {
        QVERIFY(held.isEmpty());
        QVERIFY(AutostartFixture::fileNames(user).isEmpty());
        return;
    }
    QCOMPARE(held.size(), 1);
    QVERIFY(QRegularExpression("^\\.tmp-[0-9]+\\.partial$").match(held.first()).hasMatch());
    // The live writer's temporary is still there beside the new entry; the dot sorts ahead of the
    // letter.
    QCOMPARE(whileHeld, QStringList({held.first(), "a.desktop"}));
    // The same insertion again, with the one difference that the temporary's writer is now dead.
    // This time it must be removed, leaving just the two finished entries.
    ageAll();
    QVERIFY(openList().insertItemLast(location(fixture.makeProgram("bin/b"))));
    QCOMPARE(AutostartFixture::fileNames(user), QStringList({"a.desktop", "b.desktop"}));
}

void AutostartListTest::noStartablePartialEntryAtAnySync_data() {
    addPlacingRows();
}

// A writer killed at any moment leaves what the folder holds then; at each of its syncs the
// entry's name holds nothing, the whole entry, or a file that is no entry at all (listed as
// unreadable, which no desktop starts).
void AutostartListTest::noStartablePartialEntryAtAnySync() {
    AutostartFixture fixture;
    const QString program = fixture.makeProgram("bin/orvanta-clock-2016");
    const QString entryPath = fixture.userDirectory() + "/orvanta-clock-2016.desktop";
    // What a writer killed at one sync would leave: whether the entry's name exists, the bytes
    // under it, and what the list makes of the folder.
    struct Moment {
        bool exists;
        QByteArray bytes;
        Listed listed;
    };
    QList<Moment> moments;
    fileFaults::Faults faults = placingFaults();
    // Called during the insertion at each sync, so the folder is read in the middle of the write,
    // through a separate list that sees only what is on disk.
    faults.onSync = [&] {
        moments.append({QFileInfo::exists(entryPath), AutostartFixture::contents(entryPath),
                        AutostartFixture::listedItems()});
        return 0;
    };
    {
        // The faults end with this block, so the reading and listing after it are not recorded as
        // further moments.
        const fileFaults::ScopedFaults scope(std::move(faults));
        QVERIFY(openList().insertItemLast(location(program)));
    }
    // The finished entry is what the recorded bytes are measured against.
    const QByteArray whole = AutostartFixture::contents(entryPath);
    QCOMPARE(AutostartFixture::listedItems(), Listed({{0, program}}));
    // Without this the loop below would pass with nothing recorded, should the writer stop
    // syncing.
    QVERIFY(!moments.isEmpty());
    // A name that does not exist must come with an empty list. A name with the whole entry under
    // it needs no further check. A name with other bytes, an empty file for example, must be
    // listed as one unreadable item and so never as a shorter entry that would start something.
    for (const Moment& moment : moments)
        if (!moment.exists)
            QVERIFY(moment.listed.isEmpty());
        else if (moment.bytes != whole)
            QCOMPARE(moment.listed, Listed({{SharedFileListItem::unreadable, QString()}}));
}

// The paths are bytes and not QString, since the first one could not be held in a QString
// unchanged.
void AutostartListTest::insertRefusesUnwritablePath_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<Reason>("reason");
    const Reason unsafe = Reason::unsafeProgramPath;
    // The byte 0xff occurs nowhere in valid UTF-8.
    QTest::newRow("not UTF-8") << QByteArray("/tmp/clock-\xff") << unsafe;
    // Not every control character is refused: newline and tab can be written with escapes, and
    // addLauncherRows has a path with both that must be accepted.
    QTest::newRow("control character") << QByteArray("/tmp/clock-\x1b") << unsafe;
    QTest::newRow("relative") << QByteArray("bin/clock") << unsafe;
    QTest::newRow("empty") << QByteArray() << unsafe;
    // GLib refuses the entry, systemd's generator finds no program: no launcher would start it.
    QTest::newRow("percent sign") << QByteArray("/opt/100% clock/orvanta-clock-2016")
                                  << Reason::percentInProgramPath;
    // The case creates neither this file nor the one in the row before, and still the percent sign
    // is the reason expected: the spelling of a path is judged before the program is looked for.
    QTest::newRow("field code") << QByteArray("/tmp/%f") << Reason::percentInProgramPath;
    QTest::newRow("no program there, as one uninstalled while it runs")
        << QByteArray("/nonexistent/orvanta-clock-2016") << Reason::programMissing;
}

void AutostartListTest::insertRefusesUnwritablePath() {
    QFETCH(QByteArray, path);
    QFETCH(Reason, reason);
    AutostartFixture fixture;
    SharedFileListError error;
    // Builds the URL straight from the bytes instead of through location(), which takes a QString.
    QVERIFY(!openList().insertItemLast(Url::fileURLWithPath(path.toStdString()), &error));
    QCOMPARE(error.reason, reason);
    QVERIFY(AutostartFixture::fileNames(fixture.userDirectory()).isEmpty());
}

// A failed write leaves neither an entry nor a temporary file.
void AutostartListTest::insertIntoReadOnlyDirectoryWritesNothing() {
    if (runningAsRoot())
        QSKIP("file permissions do not bind root");
    AutostartFixture fixture;
    QDir().mkpath(fixture.userDirectory());
    // Opened while the folder is still writable, so the failure below comes from the write and not
    // from opening the list.
    SharedFileList list = openList();
    // Read and execute permission still let the folder be listed and entered; only creating,
    // renaming and deleting names in it fail.
    QVERIFY(QFile::setPermissions(fixture.userDirectory(),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QVERIFY(!list.insertItemLast(location(fixture.makeProgram("bin/clock"))));
    QFile::setPermissions(fixture.userDirectory(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(AutostartFixture::fileNames(fixture.userDirectory()).isEmpty());
}

void AutostartListTest::removal_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("user entry") << "user";
    QTest::newRow("symbolic link in the user's directory") << "link";
    QTest::newRow("system entry") << "system";
    QTest::newRow("user entry over a system one") << "shadowing";
}

void AutostartListTest::removal() {
    QFETCH(QString, kind);
    AutostartFixture fixture;
    const QString program = fixture.makeProgram("bin/clock");
    const QString user = fixture.userDirectory();
    const QString system = fixture.systemDirectory();
    const QByteArray entry = AutostartFixture::entryFor(program);
    // The link's target lies outside both autostart directories, where removal has no business.
    const QString target = fixture.root() + "/elsewhere/clock.desktop";
    if (kind == "link") {
        AutostartFixture::writeFile(fixture.root() + "/elsewhere", "clock.desktop", entry);
        QDir().mkpath(user);
        QVERIFY(QFile::link(target, user + "/clock.desktop"));
    }
    if (kind == "user" || kind == "shadowing")
        AutostartFixture::writeFile(user, "clock.desktop", entry);
    if (kind == "system" || kind == "shadowing")
        AutostartFixture::writeFile(system, "clock.desktop", entry);

    // Exactly one item in each row. With "shadowing" there are two files but one item, since the
    // user's file hides the system's.
    QCOMPARE(removeItemsFor(program), QList<int>{0});
    QVERIFY(AutostartFixture::listedItems().isEmpty());
    if (kind == "user" || kind == "link")
        QVERIFY(AutostartFixture::fileNames(user).isEmpty());
    // Only the link is deleted; the file it led to keeps its content.
    if (kind == "link")
        QCOMPARE(AutostartFixture::contents(target), entry);
    // A system file is left as it is and is turned off by a user file of the same name that says
    // Hidden. In the "shadowing" row, simply deleting the user's file would uncover the system
    // entry and the program would start again.
    if (kind == "system" || kind == "shadowing") {
        QCOMPARE(AutostartFixture::contents(system + "/clock.desktop"), entry);
        // The newlines on both sides make this match a whole line, not part of another value.
        QVERIFY(AutostartFixture::contents(user + "/clock.desktop").contains("\nHidden=true\n"));
    }
}

void AutostartListTest::removalSparesFileChangedSinceSnapshot() {
    AutostartFixture fixture;
    const QString program = fixture.makeProgram("bin/clock");
    AutostartFixture::writeFile(fixture.userDirectory(), "clock.desktop",
                                AutostartFixture::entryFor(program), 100);
    SharedFileList list = openList();
    // The item remembers the file as it was at this moment, starting the program at bin/clock.
    const auto snapshot = list.copySnapshot();
    QCOMPARE(snapshot->count(), 1u);
    const QByteArray rewritten = AutostartFixture::entryFor("/usr/bin/another-program");
    // Same name, but another program and a later time: the item from the snapshot no longer
    // describes this file.
    AutostartFixture::writeFile(fixture.userDirectory(), "clock.desktop", rewritten, 200);

    // A result other than zero reports the refusal. Deleting by name alone would have taken away
    // another program's entry.
    QVERIFY(list.removeItem(snapshot->objectAtIndex(0)) != 0);
    QCOMPARE(AutostartFixture::contents(fixture.userDirectory() + "/clock.desktop"), rewritten);
}

void AutostartListTest::snapshotIgnoresLaterChanges() {
    AutostartFixture fixture;
    const QString program = fixture.makeProgram("bin/clock");
    AutostartFixture::writeFile(fixture.userDirectory(), "clock.desktop",
                                AutostartFixture::entryFor(program));
    SharedFileList list = openList();
    const auto snapshot = list.copySnapshot();
    // One entry is added and the original deleted, so a snapshot that read the folder again would
    // still count one item, but the wrong one. That is why the path is compared as well as the
    // count.
    QVERIFY(list.insertItemLast(location(fixture.makeProgram("bin/new"))));
    QVERIFY(QFile::remove(fixture.userDirectory() + "/clock.desktop"));

    QCOMPARE(snapshot->count(), 1u);
    std::optional<platform::ResolvedLocation> resolved;
    // Resolves although its entry file is gone by now: the item works from what was read when the
    // snapshot was made.
    QCOMPARE(snapshot->objectAtIndex(0).resolve(resolved), SharedFileListItem::resolved);
    QCOMPARE(QString::fromStdString(resolved->url().path()), program);
}

void AutostartListTest::listThatCannotBeOpened_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opens");
    QTest::newRow("config home is a file") << "config file" << false;
    QTest::newRow("autostart is a file") << "autostart file" << false;
    // Nothing is there to list, so only the first write fails.
    QTest::newRow("config home not writable") << "read-only" << true;
}

void AutostartListTest::listThatCannotBeOpened() {
    QFETCH(QString, kind);
    QFETCH(bool, opens);
    if (kind == "read-only" && runningAsRoot())
        QSKIP("file permissions do not bind root");
    AutostartFixture fixture;
    const QString config = fixture.root() + "/config";
    if (kind == "config file")
        AutostartFixture::writeFile(fixture.root(), "config", "not a directory");
    if (kind == "autostart file")
        AutostartFixture::writeFile(config, "autostart", "not a directory");
    if (kind == "read-only") {
        QDir().mkpath(config);
        // The folder can be read but nothing can be created in it, and it has no autostart folder
        // yet.
        QVERIFY(QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    {
        // Calls create directly because openList() would abort the run in the rows where opening
        // must fail.
        auto list = SharedFileList::create(SharedFileList::Type::sessionLoginItems);
        QCOMPARE(bool(list), opens);
        if (list) {
            // A missing autostart folder is an empty list, not an error.
            QCOMPARE(list->copySnapshot()->count(), 0u);
            SharedFileListError error;
            QVERIFY(!list->insertItemLast(location(fixture.makeProgram("bin/clock")), &error));
            QCOMPARE(error.reason, Reason::notPermitted);
            QVERIFY(!QFileInfo::exists(fixture.userDirectory()));
        }
    }
    // Comes after the block so that a list that did open is released first. Where opening failed,
    // the attempt must not have left a handle behind either.
    QCOMPARE(handles_.liveHandles(), 0u);
    QFile::setPermissions(config,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void AutostartListTest::relativeConfigHomeFallsBackToHome() {
    AutostartFixture fixture;
    const QByteArray savedHome = qgetenv("HOME");
    QDir().mkpath(fixture.root() + "/home");
    // Points the fallback at a folder inside the fixture, so that the entry does not land in the
    // real home of whoever runs the tests.
    qputenv("HOME", QFile::encodeName(fixture.root() + "/home"));
    // The XDG base directory rules call a relative path invalid and have it ignored, as if the
    // variable were not set; what applies then is .config under HOME.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    QVERIFY(openList().insertItemLast(location(fixture.makeProgram("bin/clock"))));
    // Put back ahead of the comparison, because a comparison that fails returns from the case at
    // once.
    qputenv("HOME", savedHome);
    QCOMPARE(AutostartFixture::fileNames(fixture.root() + "/home/.config/autostart"),
             QStringList{"clock.desktop"});
}

// Opening the list makes nothing; the first insertion makes the folders, private to the user.
void AutostartListTest::createdDirectoriesArePrivate() {
    AutostartFixture fixture;
    SharedFileList list = openList();
    QCOMPARE(list.copySnapshot()->count(), 0u);
    // Neither opening nor taking a snapshot may create anything, not even the outer folder.
    QVERIFY(!QFileInfo::exists(fixture.root() + "/config"));
    QVERIFY(list.insertItemLast(location(fixture.makeProgram("bin/clock"))));
    for (const QString& directory : {fixture.root() + "/config", fixture.userDirectory()}) {
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(directory).constData(), &status), 0);
        // The mask drops the file type bits that st_mode also holds. Both levels must be exactly
        // 0700; the 0755 that folders often get by default would fail.
        QCOMPARE(status.st_mode & 0777u, 0700u);
    }
}

void AutostartListTest::handlesAreCountedUntilReleased() {
    AutostartFixture fixture;
    const QString program = fixture.makeProgram("bin/clock");
    AutostartFixture::writeFile(fixture.userDirectory(), "a.desktop",
                                AutostartFixture::entryFor(program));
    AutostartFixture::writeFile(fixture.userDirectory(), "b.desktop", "broken");
    QCOMPARE(handles_.liveHandles(), 0u);
    {
        SharedFileList list = openList();
        QCOMPARE(handles_.liveHandles(), 1u);
        // The entry a.desktop already starts this program, so the insertion returns an item for it
        // and writes no file. That is why the snapshot below has two items and not three.
        const auto inserted = list.insertItemLast(location(program));
        QCOMPARE(handles_.liveHandles(), 2u);
        auto snapshot = list.copySnapshot();
        QCOMPARE(handles_.liveHandles(), 5u); // the snapshot and its two items
        std::optional<platform::ResolvedLocation> resolved;
        QCOMPARE(snapshot->objectAtIndex(0).resolve(resolved), SharedFileListItem::resolved);
        // One more than before, for the resolved location.
        QCOMPARE(handles_.liveHandles(), 6u);
        // A move hands the handle over without taking a second one or giving one back.
        const auto moved = std::move(snapshot);
        QCOMPARE(handles_.liveHandles(), 6u);
    }
    // The block has released the location, the snapshot with its items, the inserted item and the
    // list: the six counted above.
    QCOMPARE(handles_.liveHandles(), 0u);
}

void AutostartListTest::writtenEntryValidates() {
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty())
        QSKIP("desktop-file-validate (desktop-file-utils) is not installed");
    AutostartFixture fixture;
    // Has a space, both kinds of quote, a dollar sign, backticks and a backslash in the path,
    // characters that need quoting or escaping in Exec.
    const QString program =
        fixture.makeProgram("it's \"a\" $HOME `id` \\ dir/Orvanta Clé/orvanta-clock-2016");
    QVERIFY(openList().insertItemLast(location(program)));
    QProcess validate;
    validate.start(validator, {fixture.userDirectory() + "/orvanta-clock-2016.desktop"});
    QVERIFY(validate.waitForFinished());
    // The validator also prints warnings, so anything on its standard output fails the case, even
    // with an exit code of 0.
    QCOMPARE(validate.readAll(), QByteArray());
    QCOMPARE(validate.exitCode(), 0);
}

// A launcher lends its name and icon only if it is an application, is not hidden and starts this
// very program. Otherwise the entry is named after the program's file and has no icon.
void AutostartListTest::entryTakesLauncherLabel_data() {
    // Launchers of one id in the user's and the system's applications directory (empty: none);
    // @PROGRAM@ stands for the program's full path.
    QTest::addColumn<QByteArray>("userLauncher");
    QTest::addColumn<QByteArray>("systemLauncher");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("icon");
    const QByteArray head = "[Desktop Entry]\nType=Application\n";
    const QByteArray clock =
        head + "Name=Orvanta 2016 Countdown Clock\nIcon=org.orvanta.Clock2016\n";
    const QString clockName = "Orvanta 2016 Countdown Clock";
    const QString clockIcon = "org.orvanta.Clock2016";
    // The program's file name, used when no launcher fits.
    const QString fallbackName = "orvanta-clock-2016";
    QTest::newRow("in the data home") << clock + "Exec=@PROGRAM@\nTryExec=@PROGRAM@\n"
                                      << QByteArray() << clockName << clockIcon;
    // The launcher gives a bare name, which has to be looked up on PATH; the case puts the
    // fixture's bin folder first there.
    QTest::newRow("in the data dirs, TryExec on PATH")
        << QByteArray() << clock + "Exec=orvanta-clock-2016\nTryExec=orvanta-clock-2016\n"
        << clockName << clockIcon;
    // Without TryExec the program is taken from Exec, with the quotes removed and the flag and
    // field code left aside.
    QTest::newRow("Exec program without TryExec")
        << QByteArray() << clock + "Exec=\"@PROGRAM@\" --flag %U\n"
        << clockName << clockIcon;
    QTest::newRow("no icon") << head + "Name=Clock\nTryExec=@PROGRAM@\n"
                             << QByteArray() << QString("Clock") << QString();
    // Both files have the same name and so the same id; the user's replaces the system's entirely,
    // icon included.
    QTest::newRow("user's copy renamed")
        << head + "Name=My Clock\nTryExec=@PROGRAM@\nIcon=/home/me/clock.png\n"
        << clock + "TryExec=@PROGRAM@\n"
        << QString("My Clock") << QString("/home/me/clock.png");
    QTest::newRow("launcher for another program")
        << QByteArray() << clock + "Exec=/usr/bin/other\nTryExec=/usr/bin/other\n"
        << fallbackName << QString();
    QTest::newRow("no launcher") << QByteArray() << QByteArray() << fallbackName << QString();
    // The system launcher does fit the program, but a user file of the same id with Hidden set
    // stands for "not installed", so the search must not go on to it.
    QTest::newRow("user's Hidden launcher deletes the id")
        << QByteArray("[Desktop Entry]\nHidden=true\n") << clock + "TryExec=@PROGRAM@\n"
        << fallbackName << QString();
    QTest::newRow("not an application")
        << QByteArray()
        << QByteArray("[Desktop Entry]\nType=Link\nName=L\nIcon=i\nTryExec=@PROGRAM@\n")
        << fallbackName << QString();
    // The doubled backslashes are C++ escapes, so the file holds escapes of the desktop entry
    // format. There \n, \r and \t are a newline, a return and a tab, \s is a space, and \\s is a
    // backslash followed by a plain s. Written out undecorated, the newlines would add an Exec
    // line and a second group to the new entry.
    QTest::newRow("hostile name and icon")
        << head + "Name=Clock\\nExec=/bin/sh\\n[Desktop Entry]\\r\\\\s\\t\nIcon=\\si\\ncon\n"
                  "TryExec=@PROGRAM@\n"
        << QByteArray() << QString("Clock\nExec=/bin/sh\n[Desktop Entry]\r\\s\t")
        << QString(" i\ncon");
}

// A new entry shows the name and icon of the program's launcher in the application menu, each
// still one line that desktops read back as the launcher's value.
void AutostartListTest::entryTakesLauncherLabel() {
    QFETCH(QByteArray, userLauncher);
    QFETCH(QByteArray, systemLauncher);
    QFETCH(QString, name);
    QFETCH(QString, icon);
    AutostartFixture fixture;
    const QString program = fixture.makeProgram("bin/orvanta-clock-2016");
    // The fixture's bin folder is first, so the bare name in a launcher finds the program made
    // here and not an installed one.
    const ScopedEnvironment path("PATH", QFile::encodeName(fixture.root() + "/bin:/usr/bin:/bin"));
    const QString launcherName = "org.orvanta.Clock2016.desktop";
    const QByteArray programBytes = QFile::encodeName(program);
    if (!userLauncher.isEmpty())
        AutostartFixture::writeFile(fixture.userApplicationsDirectory(), launcherName,
                                    userLauncher.replace("@PROGRAM@", programBytes));
    if (!systemLauncher.isEmpty())
        AutostartFixture::writeFile(fixture.systemApplicationsDirectory(), launcherName,
                                    systemLauncher.replace("@PROGRAM@", programBytes));

    QVERIFY(openList().insertItemLast(location(program)));
    const QString entryPath = fixture.userDirectory() + "/orvanta-clock-2016.desktop";
    const std::string written = AutostartFixture::contents(entryPath).toStdString();
    // Reads the entry back with the parser used for launchers, so the name and icon are compared
    // after their escapes are undone.
    const auto entry = platform::xdg::readLauncher(written);
    QVERIFY(entry);
    QCOMPARE(entry->program, std::optional<std::string>(programBytes.toStdString()));
    const EntryLabel expected{name.toStdString(),
                              icon.isEmpty() ? std::nullopt : std::optional(icon.toStdString())};
    QCOMPARE(entry->label.name, expected.name);
    QCOMPARE(entry->label.icon, expected.icon);
    // Type, Name, Exec, TryExec and the Icon if any, one line each under the group line.
    QCOMPARE(std::count(written.begin(), written.end(), '\n'), icon.isEmpty() ? 5 : 6);

    // The checks above are complete without the validator, so its absence ends the case quietly
    // here instead of marking the row as skipped.
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty())
        return;
    QProcess validate;
    validate.start(validator, {entryPath});
    QVERIFY(validate.waitForFinished());
    QCOMPARE(validate.readAll(), QByteArray());
    QCOMPARE(validate.exitCode(), 0);
}

namespace {

// Paths under the fixture's root for the launcher checks: each names a directory and a file.
void addLauncherRows(bool withBackslashAndNewline) {
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("spaces") << "My Programs/Orvanta Clock";
    // The directory and the file name each carry characters that a shell would act on if the path
    // were ever passed through one unquoted.
    QTest::newRow("shell characters") << "a #&;()*?~<>|/b [c] {d} é";
    QTest::newRow("quotes") << "it's \"quoted\"/it's \"the\" clock";
    // Should a shell expand this, the last command would leave a file called x, which
    // glibLaunchesExactlyTheProgram looks for.
    QTest::newRow("dollar and backticks") << "$HOME $(id) `id`/${PATH} `touch x`";
    if (!withBackslashAndNewline)
        return;
    // After the C++ escapes the path has a backslash followed by the letter n, which must not turn
    // into the newline that the next row really contains.
    QTest::newRow("backslashes") << "back\\slash \\n/\\\\ \\\"";
    QTest::newRow("newline and tab") << "new\nline/tab\there";
}

// A program that records the path it was started as.
QString makeRecordingProgram(const AutostartFixture& fixture, const QString& relativePath) {
    const QString path = fixture.makeProgram(relativePath);
    QFile script(path);
    // Truncating rewrites the content but keeps the file's permissions, so it stays executable as
    // makeProgram left it.
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    script.write("#!/bin/sh\nprintf '%s' \"$0\" > \"$ORVANTA_TEST_RECORD\"\n");
    return path;
}

} // namespace

void AutostartListTest::glibLaunchesExactlyTheProgram_data() {
    addLauncherRows(true);
}

void AutostartListTest::glibLaunchesExactlyTheProgram() {
    QFETCH(QString, relativePath);
    const QString gio = QStandardPaths::findExecutable("gio");
    if (gio.isEmpty())
        QSKIP("gio (libglib2.0-bin) is not installed");
    AutostartFixture fixture;
    const QString program = makeRecordingProgram(fixture, relativePath);
    SharedFileList list = openList();
    QVERIFY(list.insertItemLast(location(program)));
    // The folder holds just the one entry, so the first name is it, and the case need not know how
    // the entry is named for these unusual paths.
    const QString entry = fixture.userDirectory() + '/' +
                          AutostartFixture::fileNames(fixture.userDirectory()).first();
    const QString record = fixture.root() + "/record";

    QProcess launch;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVANTA_TEST_RECORD", record);
    launch.setProcessEnvironment(environment);
    // The arguments go to gio as a list with no shell in between, so any expansion of the path
    // would come from how the entry is read.
    launch.start(gio, {"launch", entry});
    QVERIFY(launch.waitForFinished());
    QVERIFY(!QFileInfo::exists(fixture.root() + "/x")); // no backtick ran
    QCOMPARE(launch.exitCode(), 0);
    // gio may return before the program it started has finished, so the record is waited for. Its
    // size is what is polled, because the shell creates the file before printf fills it.
    QTRY_VERIFY(QFileInfo(record).size() > 0);
    QCOMPARE(AutostartFixture::contents(record), QFile::encodeName(program));
}

void AutostartListTest::systemdGeneratorReadsExactlyTheProgram_data() {
    addLauncherRows(false);
}

// The generator makes a user unit only for an entry whose program exists; with TryExec taken
// out, that is a check of how it reads Exec. Where the unit loader accepts the program's name,
// the unit must also verify, which fails for a command that is not there.
void AutostartListTest::systemdGeneratorReadsExactlyTheProgram() {
    QFETCH(QString, relativePath);
    const QString generator = "/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator";
    if (!QFileInfo(generator).isExecutable())
        QSKIP("systemd's autostart generator is not installed");
    AutostartFixture fixture;
    const QString program = makeRecordingProgram(fixture, relativePath);
    QVERIFY(openList().insertItemLast(location(program)));
    const QString entry = fixture.userDirectory() + '/' +
                          AutostartFixture::fileNames(fixture.userDirectory()).first();
    QByteArray text = AutostartFixture::contents(entry);
    // Cuts from TryExec to the end of the file; a length beyond the end is cut short. This relies
    // on Exec standing before TryExec, and on nothing the check needs coming after it.
    text.replace(text.indexOf("TryExec="), text.size(), "");
    AutostartFixture::writeFile(fixture.userDirectory(), QFileInfo(entry).fileName(), text);

    // The generator expects three output directories, for units of normal, early and late
    // priority. One folder serves for all three here, and the names of the service files in it are
    // returned.
    const auto generate = [&](const QString& output) {
        QDir().mkpath(output);
        QProcess run;
        run.start(generator, {output, output, output});
        run.waitForFinished();
        return QDir(output).entryList({"*.service"}, QDir::Files);
    };
    const QStringList units = generate(fixture.root() + "/units");
    QCOMPARE(units.size(), 1);
    // With the program moved away the same entry must give no unit. That shows that the unit found
    // before depended on the generator reading this exact path, and was not made regardless.
    QVERIFY(QFile::rename(program, program + ".moved"));
    // A folder of its own, so that the unit of the first run is not counted.
    QVERIFY(generate(fixture.root() + "/units-without-program").isEmpty());
    // Moved back because verifying the unit below needs the program in its place.
    QVERIFY(QFile::rename(program + ".moved", program));

    // systemd 252 refuses quotes and backslashes in a command's name and writes $ and ` with
    // escapes its own loader does not know, so those units never start; nothing in the entry
    // can change that.
    if (relativePath.contains(QRegularExpression("[\"'\\\\$`]")))
        return;
    // Of the four rows, "spaces" and "shell characters" get this far; the two with quotes or
    // dollar signs have returned.
    const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
    if (analyze.isEmpty())
        QSKIP("systemd-analyze is not installed");
    QProcess verify;
    verify.start(analyze, {"verify", "--man=no", fixture.root() + "/units/" + units.first()});
    QVERIFY(verify.waitForFinished());
    // The verifier reports problems on standard error, and a mere warning there fails the case
    // too.
    QCOMPARE(verify.readAllStandardError(), QByteArray());
    QCOMPARE(verify.exitCode(), 0);
}

// Needs no display: the application object made here is a QCoreApplication, which is enough for
// processes and files.
QTEST_GUILESS_MAIN(AutostartListTest)
#include "tst_autostartlist.moc"
