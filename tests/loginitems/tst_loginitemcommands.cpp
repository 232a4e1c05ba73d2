// The controller's run-at-startup commands against a temporary autostart list: the cases of
// matching items to the program's path, the notices, and that every list handle is given back.
// The program's path is fixed for the whole run through $APPIMAGE, which the platform takes as
// the installed program's location.
#include "AutostartFixture.h"

#include "clock/AppDelegate.h"
#include "loginitems/LoginItemCommands.h"
#include "platform/Bundle.h"
#include "platform/SharedFileList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

using orvanta::AppDelegate;
using platform::SharedFileList;

namespace {

const orvanta::EditionProfile profile{"2016-03-20 15:00:00 +0000", "The event has begun", false};

struct Notice {
    int count = 0;
    QString text;
    QStringList buttons;
};

// Runs `command` and answers every notice it raises with its first button.
Notice answerNotices(const std::function<void()>& command) {
    Notice notice;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&notice] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        ++notice.count;
        notice.text = box->text();
        notice.buttons.clear();
        for (const QAbstractButton* button : box->buttons())
            notice.buttons.append(button->text());
        box->buttons().first()->click();
    });
    poll.start();
    command();
    return notice;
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
    void commandsConfirmWhateverHappened_data();
    void commandsConfirmWhateverHappened();
    void interfaceReachesTheCommandsByName();

private:
    QString place(const QString& key) const;

    QTemporaryDir programs_;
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
    qputenv("APPIMAGE", QFile::encodeName(bundlePath_));
    QCOMPARE(QString::fromStdString(platform::Bundle::mainBundle().bundlePath()), bundlePath_);
}

// The program's current place and the other places the cases name.
QString LoginItemCommandsTest::place(const QString& key) const {
    const QString root = QDir(programs_.path()).canonicalPath();
    const QString directory = key == "bundle"       ? "Orvanta Clé"
                              : key == "decomposed" ? "Orvanta Cle\u0301"
                              : key == "case"       ? "orvanta Clé"
                              : key == "copy"       ? "copy"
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
    QTest::newRow("decomposed accent: removed") << QStringList{"a=decomposed"} << QStringList{};
    QTest::newRow("moved: old place kept, new place removed")
        << QStringList{"a=old", "b=bundle"} << QStringList{"a.desktop"};
}

void LoginItemCommandsTest::removalMatchesResolvedPaths() {
    QFETCH(QStringList, entries);
    QFETCH(QStringList, remaining);
    AutostartFixture fixture;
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
    QCOMPARE(SharedFileList::liveHandleCount(), 0u);
}

void LoginItemCommandsTest::addingTwiceKeepsOneItemAndOneRemovalClearsIt() {
    AutostartFixture fixture;
    AppDelegate controller(profile);
    controller.addAppAsLoginItem();
    controller.addAppAsLoginItem();
    QCOMPARE(SharedFileList::liveHandleCount(), 0u);
    const QList<std::pair<int, QString>> expected{{0, bundlePath_}};
    QCOMPARE(AutostartFixture::listedItems(), expected);
    QCOMPARE(AutostartFixture::fileNames(fixture.userDirectory()),
             QStringList{"orvanta-clock-2016.desktop"});

    // A copy of the entry under another name, as another tool might make: one removal takes both.
    QFile::copy(fixture.userDirectory() + "/orvanta-clock-2016.desktop",
                fixture.userDirectory() + "/copied.desktop");
    controller.deleteAppFromLoginItem();
    QVERIFY(AutostartFixture::fileNames(fixture.userDirectory()).isEmpty());
    QCOMPARE(SharedFileList::liveHandleCount(), 0u);
}

void LoginItemCommandsTest::addingAfterMoveAddsTheNewPlace() {
    AutostartFixture fixture;
    AutostartFixture::writeFile(fixture.userDirectory(), "orvanta-clock-2016.desktop",
                                AutostartFixture::entryFor(place("old")), 100);
    AppDelegate controller(profile);
    controller.addAppAsLoginItem();
    const QList<std::pair<int, QString>> expected{
        {platform::SharedFileListItem::programMissing, QString()}, {0, bundlePath_}};
    QCOMPARE(AutostartFixture::listedItems(), expected);
}

void LoginItemCommandsTest::commandsConfirmWhateverHappened_data() {
    QTest::addColumn<bool>("adds");
    QTest::addColumn<bool>("listOpens");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("itemsAfter");
    const QString now = "Clock will now run at startup";
    const QString noLonger = "Clock will no longer run at startup";
    QTest::newRow("run at startup") << true << true << now << 1;
    QTest::newRow("don't run at startup") << false << true << noLonger << 0;
    QTest::newRow("run at startup, list cannot be opened") << true << false << now << 0;
    QTest::newRow("don't run at startup, list cannot be opened") << false << false << noLonger << 0;
}

void LoginItemCommandsTest::commandsConfirmWhateverHappened() {
    QFETCH(bool, adds);
    QFETCH(bool, listOpens);
    QFETCH(QString, text);
    QFETCH(int, itemsAfter);
    AutostartFixture fixture;
    if (!listOpens)
        AutostartFixture::writeFile(fixture.root() + "/config", "autostart", "not a directory");
    AppDelegate controller(profile);
    const Notice notice = answerNotices([&] {
        if (adds)
            controller.runAtStartup(nullptr);
        else
            controller.dontRunAtStartup(nullptr);
    });
    QCOMPARE(notice.count, 1);
    QCOMPARE(notice.text, text);
    QCOMPARE(notice.buttons, QStringList{"OK"});
    QCOMPARE(AutostartFixture::listedItems().size(), itemsAfter);
    QCOMPARE(SharedFileList::liveHandleCount(), 0u);
}

void LoginItemCommandsTest::interfaceReachesTheCommandsByName() {
    AutostartFixture fixture;
    platform::ClassBuilder<AppDelegate> builder;
    orvanta::addLoginItemCommands(builder);
    const platform::ClassDescription description = builder.build();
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
