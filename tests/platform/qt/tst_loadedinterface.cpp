// Loading interface files: outlets and actions connected by name, missing objects left empty,
// the shipped countdown files, window geometry in lower-left, y-up coordinates and size limits.

#include "platform/ClassRegistry.h"
#include "platform/LoadedInterface.h"
#include "platform/TextField.h"
#include "platform/Window.h"
#include "platform/qt/Backend.h"
#include "platform/qt/LoadedInterfaceState.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <string>

using namespace platform;

namespace {

// Records what the loader hands it, as a controller of the program would receive it.
class InterfaceProbe : public Object {
public:
    // Taking a weak pointer keeps the probe from prolonging the window's life, so the window can
    // still go away with its interface.
    void setWindow(std::weak_ptr<Window> window) { window_ = std::move(window); }
    void setDays(std::shared_ptr<TextField> field) { days_ = std::move(field); }
    void setHours(std::shared_ptr<TextField> field) { hours_ = std::move(field); }
    void setMinutes(std::shared_ptr<TextField> field) { minutes_ = std::move(field); }
    void runAtStartup(const Object* sender) { recordCommand("runAtStartup", sender); }
    void dontRunAtStartup(const Object* sender) { recordCommand("dontRunAtStartup", sender); }

    // Public so that the tests can read them directly. An outlet that was not connected shows as
    // an expired window_ or a null field.
    std::weak_ptr<Window> window_;
    std::shared_ptr<TextField> days_, hours_, minutes_;
    QStringList commands_;
    // Starts true and can only turn false, so one non-null sender is remembered however many
    // commands follow it. It also stays true when no command arrives, so it means something only
    // beside a check of commands_.
    bool senderWasNull_ = true;

private:
    // Both actions end here, so commands_ keeps the order in which they arrived and repeats would
    // show as repeated entries.
    void recordCommand(const char* name, const Object* sender) {
        commands_.append(QLatin1String(name));
        senderWasNull_ = senderWasNull_ && sender == nullptr;
    }
};

// Ties the names used in interface files to the probe's members. The tests rely on what is left
// out as well: there is no outlet for "hoursCaption" and no action for "about". Each call builds a
// new description, so the same probe can be registered under two names and added again after a
// removal.
ClassDescription probeDescription() {
    return ClassBuilder<InterfaceProbe>()
        .creator([] { return std::make_unique<InterfaceProbe>(); })
        .outlet("window", &InterfaceProbe::setWindow)
        .outlet("days", &InterfaceProbe::setDays)
        .outlet("hours", &InterfaceProbe::setHours)
        .outlet("minutes", &InterfaceProbe::setMinutes)
        .action("runAtStartup", &InterfaceProbe::runAtStartup)
        .action("dontRunAtStartup", &InterfaceProbe::dontRunAtStartup)
        .build();
}

// The directory macro is joined to "/" by literal concatenation, so the build must define it as a
// quoted string.
std::string interfaceFile(const char* name) {
    return std::string(ORVANTA_INTERFACE_DIR "/") + name;
}
std::string testFile(const char* name) {
    return std::string(ORVANTA_TEST_INTERFACE_DIR "/") + name;
}

InterfaceProbe& probeOf(const LoadedInterface& interface) {
    // The cast gives null both when the interface has no delegate and when the delegate is of
    // another class. Either way the run ends with qFatal, because a helper that returns a
    // reference has nothing valid to give back.
    auto* probe = dynamic_cast<InterfaceProbe*>(interface.delegate());
    if (!probe)
        qFatal("the interface made no probe delegate");
    return *probe;
}

// Goes through the backend's state to the Qt widget behind the interface, so that tests can
// compare what platform calls report with what Qt really shows. The interface must outlive the
// reference.
QWidget& rootWidget(LoadedInterface& interface) {
    return *BackendAccess::state(interface).root;
}

// The top-level widget's size as the file gives it.
QSize sizeInFile(const QString& path) {
    // A file that cannot be opened gives the invalid size -1 by -1; one without a match gives 0 by
    // 0, since empty captures convert to zero. The first width and height pair in the text wins,
    // so the top-level widget's geometry has to come before any other.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpression size("<width>(\\d+)</width>\\s*<height>(\\d+)</height>");
    const QRegularExpressionMatch match = size.match(QString::fromUtf8(file.readAll()));
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

// Uses y plus height, not QRect::bottom(), which is one less: a screen at y 0 that is 600 pixels
// high gives 600 here, where bottom() would give 599. The y-up comparisons below need the edge
// itself.
int screenBottom() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return screen.y() + screen.height();
}

} // namespace

// Qt Test calls the private slots in the order declared, and a slot named with _data supplies the
// rows for its namesake, which then runs once per row. One object serves the whole run, so a test
// that changes the registry or the application font must put it back for those after it.
class LoadedInterfaceTest : public QObject {
    Q_OBJECT

private slots:
    void outletsConnectByName_data();
    void outletsConnectByName();
    void actionsReachTheDelegate();
    void filesWithoutADelegateStillLoad();
    void unknownInterfaceGivesNothing();
    void viewClassNobodyRegisteredStaysEmpty();
    void countdownFilesShowTheirOwnTexts_data();
    void countdownFilesShowTheirOwnTexts();
    void countdownInkIsCentredVertically_data();
    void countdownInkIsCentredVertically();
    void largerFontsGrowTheWindowBeforeItsSizeIsFixed();
    void longestCountsFitTheWindowFixedAtLaunch_data();
    void longestCountsFitTheWindowFixedAtLaunch();
    void textFieldReplacesTextOnlyWhenItChanges();
    void frameOriginRoundTripsWithYUp_data();
    void frameOriginRoundTripsWithYUp();
    void fractionalMovesAddUpExactly_data();
    void fractionalMovesAddUpExactly();
    void frameFollowsTheWindowOnceMovedOtherwise_data();
    void frameFollowsTheWindowOnceMovedOtherwise();
    void equalMinAndMaxSizeFixTheSize();
    void viewsFindTheirWindow();
    void windowWhoseWidgetIsGoneDoesNothing();

private:
    // Each call loads a fresh copy of the 2015 file, the one with days, hours and minutes. The
    // caller owns the result and has to keep it as long as it uses the widgets.
    std::unique_ptr<LoadedInterface> loadCountdown() {
        return LoadedInterface::load(interfaceFile("MainWindow-2015.ui"));
    }
    // Held as members so that both names are registered before the first slot runs. The two names
    // lead to the same kind of probe; Panel.ui takes its delegate from the second.
    ClassRegistration probeAsAppDelegate_{"AppDelegate", probeDescription()};
    ClassRegistration probe_{"InterfaceProbe", probeDescription()};
};

// There is no column for hours because each of these files has that field; the test requires it
// unconditionally.
void LoadedInterfaceTest::outletsConnectByName_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("hasWindow");
    QTest::addColumn<bool>("hasDays");
    QTest::addColumn<bool>("hasMinutes");
    QTest::newRow("2015 countdown")
        << QString::fromStdString(interfaceFile("MainWindow-2015.ui")) << true << true << true;
    QTest::newRow("2016 countdown, no minutes")
        << QString::fromStdString(interfaceFile("MainWindow-2016.ui")) << true << true << false;
    QTest::newRow("top level not named window, no days")
        << QString::fromStdString(testFile("Panel.ui")) << false << false << true;
}

void LoadedInterfaceTest::outletsConnectByName() {
    QFETCH(QString, file);
    QFETCH(bool, hasWindow);
    QFETCH(bool, hasDays);
    QFETCH(bool, hasMinutes);
    const auto interface = LoadedInterface::load(file.toStdString());
    QVERIFY(interface);
    const InterfaceProbe& probe = probeOf(*interface);

    QCOMPARE(!probe.window_.expired(), hasWindow);
    QCOMPARE(bool(interface->window()), hasWindow);
    if (hasWindow)
        QCOMPARE(probe.window_.lock(), interface->window());
    QCOMPARE(bool(probe.days_), hasDays);
    // Compares pointers, so the outlet must have received the very object that a lookup by name
    // returns. For a field the file lacks, both sides must be null.
    QCOMPARE(probe.days_, interface->textField("days"));
    QVERIFY(probe.hours_);
    QCOMPARE(probe.hours_, interface->textField("hours"));
    QCOMPARE(bool(probe.minutes_), hasMinutes);
    QCOMPARE(probe.minutes_, interface->textField("minutes"));
    // Captions are labels too, but no outlet names them.
    QVERIFY(probe.hours_ != interface->textField("hoursCaption"));
}

void LoadedInterfaceTest::actionsReachTheDelegate() {
    const auto interface = loadCountdown();
    InterfaceProbe& probe = probeOf(*interface);
    // Two routes lead to the delegate: a command triggered by name, and the QAction itself. The
    // unknown name in between must be ignored, which the exact list of commands below confirms.
    interface->triggerCommand("runAtStartup");
    interface->triggerCommand("noSuchCommand");
    // As the user's choice from the window's context menu does it.
    for (QAction* action : rootWidget(*interface).actions())
        if (action->objectName() == QLatin1String("dontRunAtStartup"))
            action->trigger();
    QCOMPARE(probe.commands_, QStringList({"runAtStartup", "dontRunAtStartup"}));
    QVERIFY(probe.senderWasNull_);

    // An action the delegate does not know stays unrouted, and one it knows but the file lacks
    // is simply absent.
    const auto panel = LoadedInterface::load(testFile("Panel.ui"));
    InterfaceProbe& panelProbe = probeOf(*panel);
    panel->triggerCommand("about");
    panel->triggerCommand("dontRunAtStartup");
    panel->triggerCommand("runAtStartup");
    // The known command is sent last, so its arrival also shows that the two ignored ones did not
    // stop later routing.
    QCOMPARE(panelProbe.commands_, QStringList({"runAtStartup"}));
}

void LoadedInterfaceTest::filesWithoutADelegateStillLoad() {
    ClassRegistry::shared().remove("InterfaceProbe");
    const auto interface = LoadedInterface::load(testFile("Panel.ui"));
    // Registered again before the first check, because a failing QVERIFY returns from the function
    // at once and would leave later tests without the class.
    ClassRegistry::shared().add("InterfaceProbe", probeDescription());
    QVERIFY(interface);
    QVERIFY(!interface->delegate());
    QVERIFY(interface->textField("hours"));
    // With no delegate to receive it, the command must simply do nothing; the test passes by
    // getting through this call.
    interface->triggerCommand("runAtStartup");
}

void LoadedInterfaceTest::unknownInterfaceGivesNothing() {
    // Has to come before the load that prints the warning. It also makes the warning required: Qt
    // Test fails the test if no matching message arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no interface named .* is compiled in"));
    QVERIFY(!LoadedInterface::load(testFile("NoSuchFile.ui")));
}

// A custom class the file names but the program never registered: the rest of the window still
// comes up, with an empty view in its place.
void LoadedInterfaceTest::viewClassNobodyRegisteredStaysEmpty() {
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("view class Gauge is not registered"));
    const auto interface = LoadedInterface::load(testFile("UnknownView.ui"));
    QVERIFY(interface);
    QVERIFY(interface->textField("hours"));
    const QWidget* gauge = rootWidget(*interface).findChild<QWidget*>("gauge");
    QVERIFY(gauge);
    QCOMPARE(rootWidget(*interface).layout()->indexOf(gauge), 1);
}

void LoadedInterfaceTest::countdownFilesShowTheirOwnTexts_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("2015") << QString::fromStdString(interfaceFile("MainWindow-2015.ui"))
                          << "Orvanta 2015 Countdown" << QStringList{"days", "hours", "minutes"};
    QTest::newRow("2016") << QString::fromStdString(interfaceFile("MainWindow-2016.ui"))
                          << "Orvanta 2016 Countdown" << QStringList{"days", "hours"};
}

void LoadedInterfaceTest::countdownFilesShowTheirOwnTexts() {
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QStringList, fields);
    const auto interface = LoadedInterface::load(file.toStdString());
    QWidget& window = rootWidget(*interface);
    QCOMPARE(window.windowTitle(), title);
    // Matched to the field names by position, so the rows must list days first, then hours, then
    // minutes. The 2016 row has two names and uses only the first two texts.
    const QStringList initialTexts{"---", "--", "--"};
    for (qsizetype index = 0; index < fields.size(); ++index) {
        const std::string name = fields[index].toStdString();
        QCOMPARE(QString::fromStdString(interface->textField(name)->stringValue()),
                 initialTexts[index]);
        const auto* caption = window.findChild<QLabel*>(fields[index] + "Caption");
        QVERIFY(caption);
        QCOMPARE(caption->text(), fields[index]);
        // pointSizeF gives -1 for a font sized in pixels, so this comparison has meaning only
        // while both labels set their fonts in points.
        QVERIFY(caption->font().pointSizeF() <
                window.findChild<QLabel*>(fields[index])->font().pointSizeF());
    }
    const Size size = interface->window()->frame().size;
    QVERIFY(size.width > 0 && size.width <= 400);
    QVERIFY(size.height > 0 && size.height <= 200);
    // The digits need no more room than the file gives: the layout did not have to grow it.
    QCOMPARE(window.size(), sizeInFile(file));
}

void LoadedInterfaceTest::countdownInkIsCentredVertically_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("2015") << QString::fromStdString(interfaceFile("MainWindow-2015.ui"));
    QTest::newRow("2016") << QString::fromStdString(interfaceFile("MainWindow-2016.ui"));
}

// What the eye sees: the drawn digits and captions sit in the middle, with no empty band.
void LoadedInterfaceTest::countdownInkIsCentredVertically() {
    QFETCH(QString, file);
    const auto interface = LoadedInterface::load(file.toStdString());
    QWidget& window = rootWidget(*interface);
    // Digits reach higher than the dashes that the file shows before the first tick.
    for (const char* name : {"days", "hours", "minutes"})
        if (const auto field = interface->textField(name))
            field->setStringValue("188");
    interface->window()->makeKeyAndOrderFront(nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage image = window.grab().toImage();
    // The corner pixel stands for the whole background, which works only if the window is filled
    // with one flat colour and nothing is drawn in that corner.
    const QRgb background = image.pixel(0, 0);
    int firstInked = -1;
    int lastInked = -1;
    // Scans rows from the top and leaves a row at its first pixel that differs. firstInked is set
    // once, while lastInked moves on with each inked row.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) {
                firstInked = firstInked < 0 ? y : firstInked;
                lastInked = y;
                break;
            }
        }
    }
    QVERIFY(firstInked >= 0);
    // With ink on rows 18 to 79 of an image 100 high, 18 rows are empty above and 100 - 1 - 79 =
    // 20 below. The difference of 2 is within the 3 allowed.
    const int above = firstInked;
    const int below = image.height() - 1 - lastInked;
    QVERIFY2(std::abs(above - below) <= 3,
             qPrintable(QString("%1 above, %2 below").arg(above).arg(below)));
    // Centring alone would accept a small line of text in a tall window, so the empty rows
    // together may take at most half the height. In the example above that is 38 of 100.
    QVERIFY(above + below <= image.height() / 2);
}

// Desktop settings with larger fonts make the content larger than the file's size.
void LoadedInterfaceTest::largerFontsGrowTheWindowBeforeItsSizeIsFixed() {
    const QFont desktopFont = QApplication::font();
    QFont larger = desktopFont;
    larger.setPointSizeF(desktopFont.pointSizeF() * 3);
    // Set before loading, so the layout is computed with the larger font from the start.
    QApplication::setFont(larger);
    // The font belongs to the whole application, and a failed check leaves the function early, so
    // a guard restores it. The interface is declared later and is therefore destroyed first,
    // before the font changes back.
    const auto restoreFont = qScopeGuard([&desktopFont] { QApplication::setFont(desktopFont); });
    const std::string file = interfaceFile("MainWindow-2016.ui");
    const auto interface = LoadedInterface::load(file);
    QWidget& window = rootWidget(*interface);

    // Read before the window is shown, as the clock does at launch.
    const Size size = interface->window()->frame().size;
    QVERIFY(size.height > sizeInFile(QString::fromStdString(file)).height());
    QVERIFY(size.width >= window.minimumSizeHint().width());
    QVERIFY(size.height >= window.minimumSizeHint().height());
}

void LoadedInterfaceTest::longestCountsFitTheWindowFixedAtLaunch_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("2015") << QString::fromStdString(interfaceFile("MainWindow-2015.ui"));
    QTest::newRow("2016") << QString::fromStdString(interfaceFile("MainWindow-2016.ui"));
}

// Days as a clock fallen back to 1970 counts them, and the largest hours and minutes, come after
// the window's size is fixed: each must still find room for all its digits.
void LoadedInterfaceTest::longestCountsFitTheWindowFixedAtLaunch() {
    QFETCH(QString, file);
    const auto interface = LoadedInterface::load(file.toStdString());
    QWidget& window = rootWidget(*interface);
    const Size size = interface->window()->frame().size;
    // Equal limits fix the window at its launch size, so longer texts cannot win room by growing
    // it; they must fit the labels as laid out.
    interface->window()->setMinSize(size);
    interface->window()->setMaxSize(size);

    // The 46 years from 1970 to the start of 2016 make 46 * 365 + 11 leap days = 16801 days, so
    // 16860 falls early in 2016 and needs five digits where the file shows three dashes.
    const std::map<std::string, QString> longest{
        {"days", "16860"}, {"hours", "23"}, {"minutes", "59"}};
    for (const auto& [name, text] : longest)
        if (const auto field = interface->textField(name))
            field->setStringValue(text.toStdString());
    // The window is not shown and no events are processed here, so the new texts would not have
    // been laid out yet. Without this call the widths below could be those from before the change.
    window.layout()->activate();
    for (const auto& [name, text] : longest) {
        if (const auto* label = window.findChild<QLabel*>(QString::fromStdString(name))) {
            const int needed = label->fontMetrics().horizontalAdvance(text);
            QVERIFY2(label->contentsRect().width() >= needed,
                     qPrintable(QString("%1: %2 px for %3 px of text")
                                    .arg(QString::fromStdString(name))
                                    .arg(label->contentsRect().width())
                                    .arg(needed)));
        }
    }
}

void LoadedInterfaceTest::textFieldReplacesTextOnlyWhenItChanges() {
    const auto interface = loadCountdown();
    const auto days = interface->textField("days");
    auto* label = rootWidget(*interface).findChild<QLabel*>("days");
    days->setStringValue("007");
    QCOMPARE(label->text(), QString("007"));
    QCOMPARE(days->stringValue(), std::string("007"));
    // The two bytes are the UTF-8 form of one character. They must arrive in the label as that
    // character, not as two.
    days->setStringValue("Zeit \xc3\xa4");
    QCOMPARE(label->text(), QString::fromUtf8("Zeit \xc3\xa4"));

    rootWidget(*interface).show();
    QVERIFY(QTest::qWaitForWindowExposed(&rootWidget(*interface)));
    int paints = 0;
    // Counts through a reference, so setting paints to zero also resets the counter. Returning
    // false lets the event go on to the label, which still paints itself.
    struct PaintCounter : QObject {
        int& count;
        explicit PaintCounter(int& counter) : count(counter) {}
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } counter(paints);
    label->installEventFilter(&counter);
    // Gives the paints caused by showing the window time to arrive, so that they are not blamed on
    // the text set next.
    QTest::qWait(50);
    paints = 0;
    days->setStringValue("Zeit \xc3\xa4");
    QTest::qWait(50);
    QCOMPARE(paints, 0);
    days->setStringValue("008");
    // The counterpart of the zero above: a changed text must be counted, which proves that the
    // filter sees paint events at all.
    QTRY_VERIFY(paints > 0);
}

void LoadedInterfaceTest::frameOriginRoundTripsWithYUp_data() {
    QTest::addColumn<Point>("origin");
    QTest::newRow("near the bottom left") << Point{10, 20};
    QTest::newRow("higher up") << Point{10, 220};
    QTest::newRow("right and high") << Point{300, 400};
}

void LoadedInterfaceTest::frameOriginRoundTripsWithYUp() {
    QFETCH(Point, origin);
    const auto interface = loadCountdown();
    const auto window = interface->window();
    window->makeKeyAndOrderFront(nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(&rootWidget(*interface)));
    // Read once the window is exposed, when the frame around the client area is known. Moving must
    // leave this size as it is.
    const Size size = window->frame().size;

    window->setFrameOrigin(origin);
    QCOMPARE(window->frame(), (Rect{origin, size}));
    // The lower-left corner sits `origin.y` above the screen's bottom edge.
    const QRect outer = rootWidget(*interface).frameGeometry();
    // On a screen whose bottom is at 600, an origin y of 20 puts the frame's lower edge at Qt y
    // 580, so a frame 100 high starts at 480.
    QCOMPARE(outer.x(), int(origin.x));
    QCOMPARE(screenBottom() - (outer.y() + outer.height()), int(origin.y));

    // Setting the origin the window already has leaves it where it is.
    window->setFrameOrigin(window->frame().origin);
    // An off-by-one in either direction of the conversion would show here as a window that creeps
    // by a pixel.
    QCOMPARE(rootWidget(*interface).frameGeometry(), outer);

    // A larger y is higher on the screen, so a smaller Qt y.
    window->setFrameOrigin(Point{origin.x, origin.y + 50});
    QCOMPARE(rootWidget(*interface).frameGeometry().y(), outer.y() - 50);
}

// Steps of 1/3 and 0.4 are below half a pixel: if frame() returned whole pixels, each would be
// rounded away and the window would never leave its start. Thirty steps of 1/3 must add up to 10
// pixels.
void LoadedInterfaceTest::fractionalMovesAddUpExactly_data() {
    QTest::addColumn<Point>("step");
    QTest::addColumn<int>("steps");
    QTest::newRow("thirds of a pixel to the right") << Point{1.0 / 3, 0} << 30;
    QTest::newRow("device pixels at scale 1.5, up and left") << Point{-2.0 / 3, 2.0 / 3} << 9;
    QTest::newRow("tenths of a pixel down") << Point{0, -0.4} << 12;
    QTest::newRow("half pixels") << Point{0.5, 0.5} << 7;
}

// As a drag moves the window: each step starts from the frame that the last one left.
void LoadedInterfaceTest::fractionalMovesAddUpExactly() {
    QFETCH(Point, step);
    QFETCH(int, steps);
    const auto interface = loadCountdown();
    const auto window = interface->window();
    window->makeKeyAndOrderFront(nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(&rootWidget(*interface)));
    const Point start{200, 300};
    window->setFrameOrigin(start);

    for (int index = 0; index < steps; ++index) {
        const Point origin = window->frame().origin;
        window->setFrameOrigin(Point{origin.x + step.x, origin.y + step.y});
    }
    const Point expected{start.x + steps * step.x, start.y + steps * step.y};
    // The tolerance covers only the floating-point error of repeated addition and is far too small
    // to hide a rounded pixel.
    QVERIFY(std::abs(window->frame().origin.x - expected.x) < 1e-9);
    QVERIFY(std::abs(window->frame().origin.y - expected.y) < 1e-9);
    // The widget itself stands on the nearest whole pixel.
    const QRect outer = rootWidget(*interface).frameGeometry();
    QCOMPARE(outer.x(), int(std::lround(expected.x)));
    // Rounding applies to the y-up value. Seven half pixels end at 303.5, which lround takes to
    // 304. Rounding the flipped value instead, 600 - 303.5 = 296.5 to 297, would leave the edge at
    // 303.
    QCOMPARE(screenBottom() - (outer.y() + outer.height()), int(std::lround(expected.y)));
}

void LoadedInterfaceTest::frameFollowsTheWindowOnceMovedOtherwise_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("moved by the window manager") << "move";
    QTest::newRow("made taller") << "resize";
    QTest::newRow("origin beyond what a window takes") << "clamp";
}

// The kept origin holds only while the window is where that request put it.
void LoadedInterfaceTest::frameFollowsTheWindowOnceMovedOtherwise() {
    QFETCH(QString, change);
    const auto interface = loadCountdown();
    const auto window = interface->window();
    QWidget& widget = rootWidget(*interface);
    window->makeKeyAndOrderFront(nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // Fractions make the two sources tell apart: the remembered request says 100.4 and 200.4,
    // while the widget stands at 100 and 200.
    window->setFrameOrigin(Point{100.4, 200.4});
    QCOMPARE(window->frame().origin, (Point{100.4, 200.4}));

    // Moving five pixels right must give 105 and 200, with both fractions gone. Growing by 10
    // keeps the top edge and lowers the bottom one, so y falls to 190. Infinity cannot be a widget
    // position, so the frame must report where the widget ended up, not the request.
    if (change == "move")
        widget.move(widget.pos() + QPoint(5, 0));
    else if (change == "resize")
        widget.resize(widget.width(), widget.height() + 10);
    else
        window->setFrameOrigin(Point{std::numeric_limits<double>::infinity(), 200.4});
    const QRect outer = widget.frameGeometry();
    QCOMPARE(window->frame().origin,
             (Point{double(outer.x()), double(screenBottom() - (outer.y() + outer.height()))}));
}

void LoadedInterfaceTest::equalMinAndMaxSizeFixTheSize() {
    const auto interface = loadCountdown();
    const auto window = interface->window();
    QWidget& widget = rootWidget(*interface);
    window->makeKeyAndOrderFront(nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    const Rect frame = window->frame();
    // The offscreen platform draws a frame around the client area, as a window manager would.
    QVERIFY(frame.size.width > widget.width());
    // These limits are frame sizes, while Qt's minimumSize and maximumSize cover the client area
    // only. The frame's margins must be taken off, or the window would end up larger than asked.
    window->setMinSize(frame.size);
    window->setMaxSize(frame.size);
    QCOMPARE(widget.minimumSize(), widget.maximumSize());
    QCOMPARE(widget.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

    // Tries both directions, since a lost minimum would show only when shrinking and a lost
    // maximum only when growing. The short waits let pending resize events arrive before the frame
    // is compared.
    widget.resize(widget.width() + 100, widget.height() + 100);
    QTest::qWait(20);
    QCOMPARE(window->frame(), frame);
    widget.resize(widget.width() / 2, widget.height() / 2);
    QTest::qWait(20);
    QCOMPARE(window->frame(), frame);

    // Different limits give a resizable window back.
    window->setMaxSize(Size{frame.size.width + 100, frame.size.height + 100});
    // The minimum is still the old frame size, and the maximum now lies 100 beyond it, so 50 more
    // is within the limits and must be taken exactly.
    const int clientWidth = widget.width();
    widget.resize(clientWidth + 50, widget.height());
    QCOMPARE(widget.width(), clientWidth + 50);
}

void LoadedInterfaceTest::viewsFindTheirWindow() {
    const auto interface = loadCountdown();
    const auto* hours = rootWidget(*interface).findChild<QLabel*>("hours");
    QCOMPARE(qt::windowForWidget(hours), interface->window());
    QLabel stray;
    // A label that is not inside any loaded window must give null, not a window made for it.
    QVERIFY(!qt::windowForWidget(&stray));

    const auto window = interface->window();
    QVERIFY(!window->isMovableByWindowBackground());
    window->setMovableByWindowBackground(true);
    QVERIFY(window->isMovableByWindowBackground());
}

void LoadedInterfaceTest::windowWhoseWidgetIsGoneDoesNothing() {
    auto interface = loadCountdown();
    const std::shared_ptr<Window> window = interface->window();
    const std::shared_ptr<TextField> days = interface->textField("days");
    // The window and field are kept alive by the shared pointers above, but their Qt widgets go
    // with the interface. The calls that follow must cope with that.
    interface.reset();

    QCOMPARE(window->frame(), Rect{});
    window->setMinSize(Size{10, 10});
    window->setMaxSize(Size{10, 10});
    window->setFrameOrigin(Point{5, 5});
    window->makeKeyAndOrderFront(nullptr);
    window->setOrderedIndex(0);
    window->setMovableByWindowBackground(true);
    QVERIFY(!window->isMovableByWindowBackground());
    // Proves that the widget was really destroyed and that makeKeyAndOrderFront did not create
    // another. It also requires that earlier tests left no top-level widget behind.
    QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    days->setStringValue("001");
    // The field keeps no copy of its own: with the label gone, the text just set is not stored and
    // reads back empty.
    QCOMPARE(days->stringValue(), std::string());
}

// Creates the QApplication before the test object, as the widgets and fonts here need. The
// generated .moc file is included afterwards because the Q_OBJECT class is defined in a source
// file, not a header.
QTEST_MAIN(LoadedInterfaceTest)
#include "tst_loadedinterface.moc"
