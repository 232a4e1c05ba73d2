/*
 * Checks which path the program takes as its own: an image file if the given value names one by
 * absolute path, otherwise the running executable. The set-up makes the files the rows refer to
 * and records the executable's canonical path as the fallback. Qt Test runs it ahead of the data
 * function, which reads both. The value is passed as an argument, so the rows need not change the
 * environment.
 */
#include "platform/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using platform::Bundle;

class BundleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void mainBundleIsThisExecutable();
    void appImageRule_data();
    void appImageRule();

private:
    QTemporaryDir directory_;
    QString executable_;
};

void BundleTest::initTestCase() {
    QVERIFY(directory_.isValid());
    executable_ = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // Opening for writing is enough to create the file, which stays empty: the rule's rows depend
    // on its place and kind, not its contents.
    QFile image(directory_.filePath("Clock.AppImage"));
    QVERIFY(image.open(QIODevice::WriteOnly));
    // A folder with an image's name shows that the suffix alone does not make a value acceptable.
    QVERIFY(QDir(directory_.path()).mkdir("folder.AppImage"));
    QVERIFY(QFile::link(directory_.filePath("Clock.AppImage"), directory_.filePath("link")));
}

void BundleTest::mainBundleIsThisExecutable() {
    const QString path = QString::fromStdString(Bundle::mainBundle().bundlePath());
    QVERIFY(QDir::isAbsolutePath(path));
    QCOMPARE(path, QFileInfo(path).canonicalFilePath());
    QCOMPARE(path, executable_);
    // Comparing addresses shows that repeated calls give the same object, not equal copies.
    QCOMPARE(&Bundle::mainBundle(), &Bundle::mainBundle());
}

void BundleTest::appImageRule_data() {
    QTest::addColumn<QByteArray>("appImage");
    QTest::addColumn<bool>("isUnset");
    QTest::addColumn<QString>("expected");
    // Canonical, since the temporary folder may itself be reached through a link; the link and
    // dot-dot rows must resolve to this same path.
    const QString image = QFileInfo(directory_.filePath("Clock.AppImage")).canonicalFilePath();
    QTest::newRow("unset") << QByteArray() << true << executable_;
    // A null QByteArray still gives a non-null pointer to an empty string, so isUnset is what
    // tells an absent value from an empty one.
    QTest::newRow("empty") << QByteArray() << false << executable_;
    QTest::newRow("absolute image file") << image.toLocal8Bit() << false << image;
    QTest::newRow("symbolic link to the image")
        << directory_.filePath("link").toLocal8Bit() << false << image;
    QTest::newRow("path with dot-dot, resolved")
        << (directory_.path() + "/../" + QFileInfo(directory_.path()).fileName() +
            "/Clock.AppImage")
               .toLocal8Bit()
        << false << image;
    QTest::newRow("relative path") << QByteArray("Clock.AppImage") << false << executable_;
    QTest::newRow("missing file") << directory_.filePath("Gone.AppImage").toLocal8Bit() << false
                                  << executable_;
    QTest::newRow("directory") << directory_.filePath("folder.AppImage").toLocal8Bit() << false
                               << executable_;
}

void BundleTest::appImageRule() {
    QFETCH(QByteArray, appImage);
    QFETCH(bool, isUnset);
    QFETCH(QString, expected);
    // A relative value is refused even where it names a file from the working directory.
    QDir::setCurrent(directory_.path());
    const std::string path = Bundle::locateProgram(isUnset ? nullptr : appImage.constData());
    QCOMPARE(QString::fromStdString(path), expected);
}

QTEST_GUILESS_MAIN(BundleTest)
#include "tst_bundle.moc"
