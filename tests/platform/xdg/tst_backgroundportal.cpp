// What a sandboxed program asks the desktop portal to start at login.
#include "platform/xdg/BackgroundPortal.h"

#include <QTest>

#include <string>
#include <vector>

class BackgroundPortalTest : public QObject {
    Q_OBJECT

private slots:
    void commandLineInsideTheSandbox_data();
    void commandLineInsideTheSandbox();
};

void BackgroundPortalTest::commandLineInsideTheSandbox_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("command");
    // Flatpak's own place for programs, on the sandbox's PATH: the name is what flatpak run takes.
    QTest::newRow("in /app/bin") << "/app/bin/orvanta-clock-2016"
                                 << "orvanta-clock-2016";
    QTest::newRow("below /app/bin") << "/app/bin/tools/orvanta-clock-2016"
                                    << "/app/bin/tools/orvanta-clock-2016";
    QTest::newRow("elsewhere in the sandbox") << "/app/libexec/orvanta-clock-2016"
                                              << "/app/libexec/orvanta-clock-2016";
}

void BackgroundPortalTest::commandLineInsideTheSandbox() {
    QFETCH(QString, program);
    QFETCH(QString, command);
    const std::vector<std::string> expected{command.toStdString()};
    QCOMPARE(platform::xdg::sandboxCommandLine(program.toStdString()), expected);
}

QTEST_APPLESS_MAIN(BackgroundPortalTest)
#include "tst_backgroundportal.moc"
