// The controller's run-at-startup commands against a temporary autostart list: the cases of
// matching items to the program's path, the notices, and that every list handle is given back.
// The program's path is fixed for the whole run through $APPIMAGE and $APPDIR, set as an
// AppImage's runtime sets them for the program inside its mount: this test program lies in $APPDIR.
#include "tests/support/AutostartFixture.h"
#include "tests/support/FileFaults.h"
#include "tests/support/NoticeDismisser.h"

#include "clock/AppDelegate.h"
#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/SharedFileList.h"

#include <QApplication>
#include <QScopeGuard>

#include <functional>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

using orvanta::AppDelegate;
using orvanta::testing::NoticeDismisser;
using platform::SharedFileList;
using Reason = platform::SharedFileListError::Reason;

namespace {

const orvanta::EditionProfile profile{"2016-03-20 15:00:00 +0000", "The event has begun", false};

struct Notice {
    int count = 0;
    QString text;
    QString informativeText;
    QStringList buttons;
};

// Runs `command` and answers every notice it raises with its first button.
Notice answerNotices(const std::function<void()>& command) {
    NoticeDismisser::Options answering;
    answering.pollMilliseconds = 10;
    const NoticeDismisser notices(answering);
    command();
    const orvanta::testing::SeenNotice last = notices.last();
    return {notices.count(), last.text, last.informativeText, last.buttonTitles};
}

} // namespace

class LoginItemCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void removalMatchesResolvedPaths_data();
    void removalMatchesResolvedPaths();
    void addingTwiceKeepsOneItemAndOneRemovalClearsIt();
    void addingAfterMoveAddsTheNewPlace();
    void programFileReplacedOrRemoved_data();
    void programFileReplacedOrRemoved();
    void noticesTellWhatHappened_data();
    void noticesTellWhatHappened();
    void interfaceReachesTheCommandsByName();

private:
    QString place(const QString& key) const;
    void installBundle() const;

    QTemporaryDir programs_;
    // Every list handle the commands take is given back by the end of each case.
    platform::SharedFileListHandleCounter handles_;
    // What applicationMain makes: the commands' notices run under it.
    platform::Application application_;
    QString bundlePath_;
};

void LoginItemCommandsTest::initTestCase() {
    const QString root = QDir(programs_.path()).canonicalPath();
    for (const QString directory : {"Orvanta Clé", "Orvanta Cle\u0301", "orvanta Clé", "copy"}) {
        const QString path = root + '/' + directory + "/orvanta-clock-2016";
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Installed programs are executable; an entry's TryExec counts only such a file.
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
    }
    bundlePath_ = place("bundle");
    installBundle();
    qputenv("APPIMAGE", QFile::encodeName(bundlePath_));
    qputenv("APPDIR", QFile::encodeName(QCoreApplication::applicationDirPath()));
    QCOMPARE(QString::fromStdString(platform::Bundle::mainBundle().bundlePath()), bundlePath_);
}

// A new file at the program's place, as an install or an upgrade leaves it.
void LoginItemCommandsTest::installBundle() const {
    const QString fresh = bundlePath_ + ".new";
    QFile file(fresh);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(file.permissions() | QFileDevice::ExeOwner) ||
        std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(bundlePath_)) != 0)
        qFatal("cannot install %s", qPrintable(bundlePath_));
}

// The program's current place and the other places the cases name.
QString LoginItemCommandsTest::place(const QString& key) const {
    const QString root = QDir(programs_.path()).canonicalPath();
    const QString directory = key == "bundle"       ? "Orvanta Clé"
                              : key == "decomposed" ? "Orvanta Cle\u0301"
                              : key == "case"       ? "orvanta Clé"
                              : key == "copy"       ? "copy"
                              : key == "hard link"  ? "hard link"
                                                    : "old";
    return root + '/' + directory + "/orvanta-clock-2016";
}

void LoginItemCommandsTest::removalMatchesResolvedPaths_data() {
    // Entries as "file=place", oldest first; "broken" is a file that cannot be read.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("remaining");
    QTest::newRow("empty list") << QStringList{} << QStringList{};
    QTest::newRow("no item for the program, a copy elsewhere")
        << QStringList{"a=copy"} << QStringList{"a.desktop"};
    QTest::newRow("several matching items")
        << QStringList{"a=bundle", "b=copy", "c=bundle"} << QStringList{"b.desktop"};
    QTest::newRow("unresolvable item before a matching one")
        << QStringList{"a=broken", "b=bundle"} << QStringList{"a.desktop"};
    QTest::newRow("letter case differs: kept") << QStringList{"a=case"} << QStringList{"a.desktop"};
    // Two files on Linux, two programs: the twin's entry is not the program's.
    QTest::newRow("twin in the other Unicode normal form: kept")
        << QStringList{"a=decomposed", "b=bundle"} << QStringList{"a.desktop"};
    QTest::newRow("another name of the program's file: removed")
        << QStringList{"a=hard link"} << QStringList{};
    QTest::newRow("moved: old place kept, new place removed")
        << QStringList{"a=old", "b=bundle"} << QStringList{"a.desktop"};
}

void LoginItemCommandsTest::removalMatchesResolvedPaths() {
    QFETCH(QStringList, entries);
    QFETCH(QStringList, remaining);
    AutostartFixture fixture;
    const QByteArray hardLink = QFile::encodeName(place("hard link"));
    QDir().mkpath(QFileInfo(place("hard link")).path());
    ::unlink(hardLink.constData());
    QCOMPARE(::link(QFile::encodeName(bundlePath_).constData(), hardLink.constData()), 0);
    qint64 modified = 100;
    for (const QString& entry : entries) {
        const QString name = entry.section('=', 0, 0) + ".desktop";
        const QString key = entry.section('=', 1);
        AutostartFixture::writeFile(fixture.userDirectory(), name,
                                    key == "broken" ? QByteArray("\0\x01\x02", 3)
                                                    : AutostartFixture::entryFor(place(key)),
                                    modified++);
    }
    AppDelegate controller(profile);
    controller.deleteAppFromLoginItem();
    QCOMPARE(AutostartFixture::fileNames(fixture.userDirectory()), remaining);
    QCOMPARE(handles_.liveHandles(), 0u);
}

void LoginItemCommandsTest::addingTwiceKeepsOneItemAndOneRemovalClearsIt() {
    AutostartFixture fixture;
    AppDelegate controller(profile);
    controller.addAppAsLoginItem();
    controller.addAppAsLoginItem();
    QCOMPARE(handles_.liveHandles(), 0u);
    const QList<std::pair<int, QString>> expected{{0, bundlePath_}};
    QCOMPARE(AutostartFixture::listedItems(), expected);
    QCOMPARE(AutostartFixture::fileNames(fixture.userDirectory()),
             QStringList{"orvanta-clock-2016.desktop"});

    // A copy of the entry under another name, as another tool might make: one removal takes both.
    QFile::copy(fixture.userDirectory() + "/orvanta-clock-2016.desktop",
                fixture.userDirectory() + "/copied.desktop");
    controller.deleteAppFromLoginItem();
    QVERIFY(AutostartFixture::fileNames(fixture.userDirectory()).isEmpty());
    QCOMPARE(handles_.liveHandles(), 0u);
}

void LoginItemCommandsTest::addingAfterMoveAddsTheNewPlace() {
    AutostartFixture fixture;
    AutostartFixture::writeFile(fixture.userDirectory(), "orvanta-clock-2016.desktop",
                                AutostartFixture::entryFor(place("old")), 100);
    AppDelegate controller(profile);
    controller.addAppAsLoginItem();
    const QList<std::pair<int, QString>> expected{{0, place("old")}, {0, bundlePath_}};
    QCOMPARE(AutostartFixture::listedItems(), expected);
}

void LoginItemCommandsTest::programFileReplacedOrRemoved_data() {
    QTest::addColumn<bool>("upgraded");
    QTest::newRow("replaced by an upgrade") << true;
    QTest::newRow("removed, as by an uninstall") << false;
}

// The path found at launch is kept: after an upgrade it names the new program, and once the file
// is gone it still finds the entries for it, and only those.
void LoginItemCommandsTest::programFileReplacedOrRemoved() {
    QFETCH(bool, upgraded);
    AutostartFixture fixture;
    const QString user = fixture.userDirectory();
    AutostartFixture::writeFile(user, "ours.desktop", AutostartFixture::entryFor(bundlePath_), 100);
    const QByteArray twin = AutostartFixture::entryFor(place("decomposed"));
    const QByteArray copy = AutostartFixture::entryFor(place("copy"));
    AutostartFixture::writeFile(user, "twin.desktop", twin, 200);
    AutostartFixture::writeFile(user, "copy.desktop", copy, 300);
    if (upgraded)
        installBundle();
    else
        QVERIFY(QFile::remove(bundlePath_));

    AppDelegate controller(profile);
    QCOMPARE(controller.deleteAppFromLoginItem().reason, Reason::none);
    QCOMPARE(AutostartFixture::fileNames(user), (QStringList{"copy.desktop", "twin.desktop"}));
    const Reason addReason = controller.addAppAsLoginItem().reason;
    const bool added = QFileInfo::exists(user + "/orvanta-clock-2016.desktop");
    if (!upgraded)
        installBundle();
    // Nothing enters a program that is not there, and the notice will say why.
    QCOMPARE(added, upgraded);
    QCOMPARE(addReason, upgraded ? Reason::none : Reason::programMissing);
    QCOMPARE(AutostartFixture::contents(user + "/twin.desktop"), twin);
    QCOMPARE(AutostartFixture::contents(user + "/copy.desktop"), copy);
    QCOMPARE(handles_.liveHandles(), 0u);
}

void LoginItemCommandsTest::noticesTellWhatHappened_data() {
    // The set-up of the autostart folder, the command, and the notice's message and reason; @ROOT@
    // stands for the fixture's root, @AUTOSTART@ for the user's autostart folder.
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<bool>("adds");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    const QString now = "Clock will now run at startup";
    const QString noLonger = "Clock will no longer run at startup";
    const QString notSet = "Clock could not be set to run at startup.";
    const QString notStopped = "Clock could not be stopped from running at startup.";
    QTest::newRow("run at startup") << "" << true << now << "";
    QTest::newRow("don't run at startup") << "" << false << noLonger << "";
    QTest::newRow("full disk") << "full" << true << notSet
                               << "The folder @AUTOSTART@ is on a full disk.";
    QTest::newRow("no file entries left on the disk")
        << "no inodes" << true << notSet << "The folder @AUTOSTART@ is on a full disk.";
    QTest::newRow("read-only disk")
        << "read-only disk" << true << notSet << "The folder @AUTOSTART@ is on a read-only disk.";
    QTest::newRow("removal from a read-only disk")
        << "read-only disk" << false << notStopped
        << "The folder @AUTOSTART@ is on a read-only disk.";
    const QString notAFolder = "@AUTOSTART@ is not a folder.";
    QTest::newRow("autostart is a file") << "file" << true << notSet << notAFolder;
    QTest::newRow("autostart is a file, removal") << "file" << false << notStopped << notAFolder;
    QTest::newRow("autostart is a dangling link")
        << "dangling link" << true << notSet
        << "@AUTOSTART@ is a link to a folder that does not exist.";
    QTest::newRow("read-only folder")
        << "read-only" << true << notSet
        << "You do not have permission to change the folder @AUTOSTART@.";
    QTest::newRow("read-only folder, removal")
        << "read-only" << false << notStopped
        << "You do not have permission to change the folder @AUTOSTART@.";
    QTest::newRow("unreadable folder")
        << "unreadable" << false << notStopped
        << "You do not have permission to read the folder @AUTOSTART@.";
    QTest::newRow("home folder gone")
        << "missing home" << true << notSet << "The home folder @ROOT@/gone does not exist.";
    QTest::newRow("home folder not writable")
        << "read-only home" << true << notSet
        << "You do not have permission to change your home folder.";
    QTest::newRow("HOME unset, no home in the password database")
        << "no HOME" << true << notSet << "The home folder @PASSWD_HOME@ does not exist.";
    QTest::newRow("rename fails") << "rename fails" << true << notSet
                                  << "The folder @AUTOSTART@ could not be changed: "
                                     "Input/output error.";
    QTest::newRow("fsync fails") << "fsync fails" << true << notSet
                                 << "The folder @AUTOSTART@ could not be changed: "
                                    "Input/output error.";
    // The notices are English: so are the system's words in them, whatever the session's locale.
    QTest::newRow("rename fails in a German session")
        << "rename fails in German" << true << notSet
        << "The folder @AUTOSTART@ could not be changed: Input/output error.";
    // As on FUSE file systems such as exfat-fuse.
    QTest::newRow("no unnamed files, hard links or no-replace renames")
        << "in place" << true << now << "";
    QTest::newRow("no unnamed files, hard links or no-replace renames; the write fails")
        << "in place, sync fails" << true << notSet
        << "The folder @AUTOSTART@ could not be changed: Input/output error.";
    // Nothing lists the program, so nothing is to be done, and no folder is made.
    QTest::newRow("no autostart folder, removal") << "no folder" << false << noLonger << "";
    QTest::newRow("read-only config folder without autostart, removal")
        << "read-only config" << false << noLonger << "";
    QTest::newRow("read-only disk without autostart, removal")
        << "read-only disk, no folder" << false << noLonger << "";
}

// Success is confirmed as before, with its message alone; a failure says so and why, and leaves
// the folder as it was.
void LoginItemCommandsTest::noticesTellWhatHappened() {
    QFETCH(QString, setUp);
    QFETCH(bool, adds);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    const bool asRoot = ::geteuid() == 0;
    if ((setUp == "read-only" || setUp == "unreadable" || setUp == "read-only home" ||
         setUp == "read-only config") &&
        asRoot)
        QSKIP("file permissions do not bind root");
    const QByteArray previousLocale = std::setlocale(LC_ALL, nullptr);
    const auto restoreLocale =
        qScopeGuard([&previousLocale] { std::setlocale(LC_ALL, previousLocale.constData()); });
    // The session's language for messages, whatever the run's own says.
    const ScopedEnvironment language(
        "LANGUAGE", setUp == "rename fails in German" ? QByteArray("de") : qgetenv("LANGUAGE"));
    if (setUp == "rename fails in German") {
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            QSKIP("the German locale is not built (Debian's locales package has its sources)");
        if (QByteArray(std::strerror(EIO)) == "Input/output error")
            QSKIP("the C library has no German messages here (Debian's libc-l10n)");
    }
    const bool withoutFolder =
        setUp == "no folder" || setUp == "read-only config" || setUp == "read-only disk, no folder";
    AutostartFixture fixture;
    const QString config = fixture.root() + "/config";
    const QString autostart = fixture.userDirectory();
    const ScopedEnvironment home("HOME", QFile::encodeName(fixture.root() + "/home"));
    const ScopedEnvironment configHome("XDG_CONFIG_HOME", QFile::encodeName(config));
    QDir().mkpath(fixture.root() + "/home");
    // The removals have an entry of the program to take away, the additions another's beside.
    const QByteArray entry = AutostartFixture::entryFor(adds ? place("copy") : bundlePath_);
    fileFaults::Faults faults;
    if (setUp == "full" || setUp == "no inodes" || setUp.startsWith("read-only disk")) {
        if (!fixture.mountSmallDisk("config", setUp == "no inodes" ? "nr_inodes=16" : "size=64k"))
            QSKIP("this process may not mount a file system");
        if (!withoutFolder)
            AutostartFixture::writeFile(autostart, "entry.desktop", entry);
        if (setUp.startsWith("read-only disk"))
            QVERIFY(fixture.makeReadOnly("config"));
        else
            AutostartFixture::fillDisk(autostart, setUp == "no inodes");
    } else if (setUp == "file") {
        AutostartFixture::writeFile(config, "autostart", "not a folder");
    } else if (setUp == "dangling link") {
        QDir().mkpath(config);
        QVERIFY(QFile::link(fixture.root() + "/nowhere", autostart));
    } else if (setUp == "missing home" || setUp == "read-only home" || setUp == "no HOME") {
        qunsetenv("XDG_CONFIG_HOME");
        if (setUp == "missing home")
            qputenv("HOME", QFile::encodeName(fixture.root() + "/gone"));
        if (setUp == "read-only home")
            QVERIFY(QFile::setPermissions(fixture.root() + "/home",
                                          QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    } else if (setUp == "read-only config") {
        QDir().mkpath(config);
        QVERIFY(QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    } else if (!withoutFolder) {
        AutostartFixture::writeFile(autostart, "entry.desktop", entry);
    }
    if (setUp == "no HOME") {
        // The password database's home is used then; only one that is not there is safe to try.
        const passwd* user = ::getpwuid(::geteuid());
        if (user == nullptr || QFileInfo::exists(QFile::decodeName(user->pw_dir)))
            QSKIP("this user's home folder exists: the test would write in it");
        qunsetenv("HOME");
        reason.replace("@PASSWD_HOME@", QFile::decodeName(user->pw_dir));
    }
    const QStringList before = AutostartFixture::fileNames(autostart);
    if (setUp == "read-only")
        QVERIFY(QFile::setPermissions(autostart, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    if (setUp == "unreadable")
        QVERIFY(QFile::setPermissions(autostart, QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    faults.placingError = setUp.startsWith("rename fails") ? EIO : 0;
    faults.fsyncError = setUp == "fsync fails" ? EIO : 0;
    if (setUp.startsWith("in place")) {
        faults.noUnnamedFiles = faults.noRenameFlags = faults.noHardLinks = true;
        // The first sync is the temporary's, tried before the file system is found wanting; the
        // second, the entry's own.
        if (setUp == "in place, sync fails")
            faults.onSync = [syncs = 0]() mutable { return ++syncs == 2 ? EIO : 0; };
    }

    AppDelegate controller(profile);
    Notice notice;
    {
        const fileFaults::ScopedFaults scope(faults);
        notice = answerNotices([&] {
            if (adds)
                controller.runAtStartup(nullptr);
            else
                controller.dontRunAtStartup(nullptr);
        });
    }
    const QString folders = fixture.root() + "/home";
    QFile::setPermissions(folders,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(autostart,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(config,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(notice.count, 1);
    QCOMPARE(notice.text, text);
    QCOMPARE(notice.informativeText,
             QString(reason).replace("@ROOT@", fixture.root()).replace("@AUTOSTART@", autostart));
    QCOMPARE(notice.buttons, QStringList{"OK"});
    QCOMPARE(handles_.liveHandles(), 0u);
    if (withoutFolder)
        QVERIFY(!QFileInfo::exists(autostart));
    if (reason.isEmpty())
        return;
    // Nothing partial: the folder holds what it held, and no temporary file.
    QCOMPARE(AutostartFixture::fileNames(autostart), before);
}

void LoginItemCommandsTest::interfaceReachesTheCommandsByName() {
    AutostartFixture fixture;
    const platform::ClassDescription description = AppDelegate::describe(profile).build();
    QCOMPARE(description.actions.size(), 2u);
    AppDelegate controller(profile);
    const Notice added =
        answerNotices([&] { description.actions.at("runAtStartup")(controller, nullptr); });
    QCOMPARE(added.text, "Clock will now run at startup");
    QCOMPARE(AutostartFixture::listedItems().size(), 1);
    const Notice removed =
        answerNotices([&] { description.actions.at("dontRunAtStartup")(controller, nullptr); });
    QCOMPARE(removed.text, "Clock will no longer run at startup");
    QVERIFY(AutostartFixture::listedItems().isEmpty());
}

QTEST_MAIN(LoginItemCommandsTest)
#include "tst_loginitemcommands.moc"
