// The program's own path: taken from the running executable, or from the AppImage that started
// it, and kept once the executable's file has been replaced or removed.
#include "platform/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using platform::Bundle;

namespace {

// Creates the parent folders, then an empty file there, and adds the owner's execute bit to the
// permissions it was created with. The content does not matter, as these files are never run.
void makeExecutable(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Opening the file creates it, so it has to come before the permissions are read and changed.
    // A failure ends the whole run, because QVERIFY here would return from this helper alone and
    // let the caller go on.
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// An unset variable is a null array; an empty one is set to nothing.
const char* valueOf(const QByteArray& value) {
    // The test on isNull() is needed because constData() of a null array still points to an empty
    // string, which would turn an unset variable into an empty one. The pointer is good only as
    // long as `value` lives.
    return value.isNull() ? nullptr : value.constData();
}

} // namespace

// The cases share one folder tree, built once in initTestCase() and removed with directory_.
class BundleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void mainBundleIsThisExecutable();
    void appImageRule_data();
    void appImageRule();
    void runningProgramReplacedOrRemoved_data();
    void runningProgramReplacedOrRemoved();

private:
    // Joins the text as it is, without tidying, so "moun/../mount/" reaches the code under test
    // with its dots. It gives usable paths only once initTestCase() has set root_.
    QString path(const QString& relative) const { return root_ + '/' + relative; }

    QTemporaryDir directory_;
    // Canonical, because results are compared as text: a temporary folder that is itself reached
    // through a link would otherwise make right answers look wrong.
    QString root_;
};

// An AppImage's mount with the program inside, the image beside it, and the look-alikes an
// inherited or hostile environment may name instead.
void BundleTest::initTestCase() {
    QVERIFY(directory_.isValid());
    root_ = QDir(directory_.path()).canonicalPath();
    makeExecutable(path("mount/usr/bin/orvanta-clock-2016"));
    // Plays the part that /proc/PID/exe has for a running program.
    QVERIFY(QFile::link(path("mount/usr/bin/orvanta-clock-2016"), path("exe")));
    makeExecutable(path("Clock.AppImage"));
    QVERIFY(QFile::link(path("Clock.AppImage"), path("image-link")));
    QVERIFY(QFile::link(path("mount"), path("mount-link")));
    // Created without an execute bit, so it exists and is a plain file but cannot be a program.
    QFile plain(path("passwd"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    // "moun" is a prefix of "mount" as text but not as a folder, which catches a comparison that
    // ignores where a path component ends.
    for (const QString folder : {"folder.AppImage", "other-mount/usr/bin", "moun"})
        QVERIFY(QDir().mkpath(path(folder)));
}

void BundleTest::mainBundleIsThisExecutable() {
    const QString found = QString::fromStdString(Bundle::mainBundle().bundlePath());
    QCOMPARE(found, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    // Compares addresses: each call must hand out the same object.
    QCOMPARE(&Bundle::mainBundle(), &Bundle::mainBundle());
}

// Each row gives the link to the executable, the two AppImage values and the path to be found. The
// image is expected only where it is an absolute, executable file and the mount really contains
// the program; otherwise the program's own path is.
void BundleTest::appImageRule_data() {
    QTest::addColumn<QString>("executableLink");
    QTest::addColumn<QByteArray>("appImage");
    QTest::addColumn<QByteArray>("appDir");
    QTest::addColumn<QString>("expected");
    const QString exe = path("exe");
    const QString program = path("mount/usr/bin/orvanta-clock-2016");
    const QByteArray image = QFile::encodeName(path("Clock.AppImage"));
    const QByteArray mount = QFile::encodeName(path("mount"));
    QTest::newRow("no AppImage") << exe << QByteArray() << QByteArray() << program;
    QTest::newRow("started from the image") << exe << image << mount << path("Clock.AppImage");
    QTest::newRow("image and mount through links")
        << exe << QFile::encodeName(path("image-link")) << QFile::encodeName(path("mount-link"))
        << path("Clock.AppImage");
    // Resolves only because initTestCase() made the folder "moun"; the trailing slash must not
    // matter either.
    QTest::newRow("mount with a dot-dot")
        << exe << image << QFile::encodeName(path("moun/../mount/")) << path("Clock.AppImage");
    QTest::newRow("inherited from another AppImage")
        << exe << image << QFile::encodeName(path("other-mount")) << program;
    QTest::newRow("mount's name a prefix of the program's folder")
        << exe << image << QFile::encodeName(path("moun")) << program;
    QTest::newRow("image without a mount") << exe << image << QByteArray() << program;
    QTest::newRow("mount without an image") << exe << QByteArray() << mount << program;
    QTest::newRow("empty values") << exe << QByteArray("") << QByteArray("") << program;
    QTest::newRow("image not executable, as /etc/passwd")
        << exe << QFile::encodeName(path("passwd")) << mount << program;
    // Folders normally carry execute bits too, so a check of the permissions alone would accept
    // this one.
    QTest::newRow("image is a folder")
        << exe << QFile::encodeName(path("folder.AppImage")) << mount << program;
    QTest::newRow("image missing")
        << exe << QFile::encodeName(path("Gone.AppImage")) << mount << program;
    QTest::newRow("relative image") << exe << QByteArray("Clock.AppImage") << mount << program;
    QTest::newRow("relative mount") << exe << image << QByteArray("mount") << program;
    // An empty result is expected although image and mount are both good: without the executable's
    // path nothing shows that it lies in the mount.
    QTest::newRow("executable's link cannot be read")
        << path("no-such-link") << image << mount << QString();
}

void BundleTest::appImageRule() {
    QFETCH(QString, executableLink);
    QFETCH(QByteArray, appImage);
    QFETCH(QByteArray, appDir);
    QFETCH(QString, expected);
    // Relative values are refused even where they name files from the working directory.
    QDir::setCurrent(root_);
    const std::string found = Bundle::locateProgram(QFile::encodeName(executableLink).toStdString(),
                                                    valueOf(appImage), valueOf(appDir));
    QCOMPARE(QString::fromStdString(found), expected);
}

void BundleTest::runningProgramReplacedOrRemoved_data() {
    // The value also names the folder the copy is installed in, so the rows do not disturb each
    // other.
    QTest::addColumn<QString>("change");
    QTest::newRow("in place") << "none";
    QTest::newRow("replaced by an upgrade, as cp new && mv new old") << "replace";
    QTest::newRow("removed while it runs") << "remove";
}

// A running copy of a program whose file then changes: its link reads "PATH (deleted)", and the
// path is still where the program is installed.
void BundleTest::runningProgramReplacedOrRemoved() {
    QFETCH(QString, change);
    const QString sleep = QStandardPaths::findExecutable("sleep");
    if (sleep.isEmpty())
        QSKIP("no sleep program to run");
    const QString installed = path(change + "/orvanta-clock-2016");
    QVERIFY(QDir().mkpath(path(change)));
    // QFile::copy() takes the permissions along, so the copy can be run.
    QVERIFY(QFile::copy(sleep, installed));
    QProcess running;
    running.start(installed, {"60"});
    // Until the new program has been loaded, the child's link in /proc would still name this test.
    QVERIFY(running.waitForStarted());
    if (change == "replace") {
        // The new file is made beside the old one and renamed over it, so the running process
        // keeps the old file, which then has no name. ::rename() is used because QFile::rename()
        // refuses to overwrite.
        QVERIFY(QFile::copy(sleep, installed + ".new"));
        QCOMPARE(::rename(QFile::encodeName(installed + ".new").constData(),
                          QFile::encodeName(installed).constData()),
                 0);
    } else if (change == "remove") {
        QVERIFY(QFile::remove(installed));
    }
    const std::string link = "/proc/" + std::to_string(running.processId()) + "/exe";
    // Asked while the process still runs, since its link cannot be read after it ends. The null
    // values leave the AppImage rule out.
    const QString found = QString::fromStdString(Bundle::locateProgram(link, nullptr, nullptr));
    running.kill();
    running.waitForFinished();
    QCOMPARE(found, installed);
}

QTEST_GUILESS_MAIN(BundleTest)
#include "tst_bundle.moc"
