/*
 * Checks that dragging a DragView moves its window, and that the view hides neither what is drawn
 * behind it nor the context menu. The tests load an interface through LoadedInterface, which
 * registers the class, records the view made for it and finds the widget that hosts it. Some then
 * call the view directly with deltas, others send Qt mouse events to the host widget. Frame
 * origins count y upward while Qt's positions count it downward, so expected values change sign
 * between the two.
 */
#include "platform/ClassRegistry.h"
#include "platform/Event.h"
#include "platform/LoadedInterface.h"
#include "platform/View.h"
#include "platform/Window.h"
#include "window/DragView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

QPointF originOf(const Rect& rect) {
    return QPointF(rect.origin.x, rect.origin.y);
}

// Sends one mouse event to `target` as the window system would deliver it there.
void sendMouse(QWidget& target, QEvent::Type type, QPointF global, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    // The local position is worked out from the global one at the moment of sending, so it stays
    // right after the window has moved under the pointer.
    QMouseEvent event(type, target.mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

// Presses `button` at `start`, moves by each step in turn with the button held, and releases.
void dragWithButton(QWidget& target, Qt::MouseButton button, QPointF start,
                    const QList<QPointF>& steps) {
    QPointF pointer = start;
    sendMouse(target, QEvent::MouseButtonPress, pointer, button, button);
    for (const QPointF& step : steps) {
        pointer += step;
        // A move carries no button of its own; the one held down appears in the set of buttons, as
        // Qt reports it.
        sendMouse(target, QEvent::MouseMove, pointer, Qt::NoButton, button);
    }
    sendMouse(target, QEvent::MouseButtonRelease, pointer, button, Qt::NoButton);
}

// Makes a view straight from the class description, with no interface file and so no window around
// it.
std::unique_ptr<platform::View> makeDragView(Rect frame) {
    return orvanta::DragView::describe().createView(frame);
}

// The test interface loaded with its window shown: a label and, over it, a DragView covering the
// whole window, made through the class registry as the programs make it.
class LoadedInterface {
public:
    // The class is registered before the interface loads, because members are initialised in the
    // order they are declared. Loading first would find no "DragView" to create.
    explicit LoadedInterface(const std::string& path = ":/test/DragViewWindow.ui")
        : registration_("DragView", recordingDescription()),
          interface_(platform::LoadedInterface::load(path)) {
        if (!interface_ || !interface_->window())
            return;
        window_ = interface_->window();
        for (QWidget* topLevel : QApplication::topLevelWidgets()) {
            if (topLevel->objectName() == QLatin1String("window")) {
                host_ = topLevel->findChild<QWidget*>("dragView");
                topLevel->show();
            }
        }
    }

    // To be checked before the accessors are used, since they dereference these pointers
    // unchecked. A failed load leaves them empty.
    bool ready() const { return window_ && host_ != nullptr && view_ != nullptr; }
    platform::Window& window() const { return *window_; }
    platform::View& view() const { return *view_; }
    QWidget& host() const { return *host_; }
    QWidget& topLevel() const { return *host_->window(); }

private:
    platform::ClassDescription recordingDescription() {
        platform::ClassDescription description = orvanta::DragView::describe();
        // The original creator is copied into `make` before the assignment replaces it, so the
        // wrapper calls the original and not itself. Ownership passes on with `made`; view_ merely
        // observes.
        description.createView = [this, make = description.createView](Rect frame) {
            auto made = make(frame);
            view_ = made.get();
            return made;
        };
        return description;
    }

    // Must stay declared above interface_: the view is recorded while that member is being
    // initialised, and a later initialiser would set the pointer back to null.
    platform::View* view_ = nullptr;
    platform::ClassRegistration registration_;
    std::unique_ptr<platform::LoadedInterface> interface_;
    std::shared_ptr<platform::Window> window_;
    QWidget* host_ = nullptr;
};

} // namespace

class TestDragView : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the _data function first, then the test of the same name once for each row it
    // added.
    void dragRuleMovesTheWindowByTheDeltas_data();
    void dragRuleMovesTheWindowByTheDeltas();
    void windowFollowsThePrimaryButtonOnly_data();
    void windowFollowsThePrimaryButtonOnly();
    void dragViewCoversTheClockWindow_data();
    void dragViewCoversTheClockWindow();
    void viewInNoWindowMovesNothing();
    void rightClickLeavesTheContextMenuToTheWindow();
    void whatLiesBehindTheViewStaysVisible();
};

void TestDragView::dragRuleMovesTheWindowByTheDeltas_data() {
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<QList<QPointF>>("deltas");
    // When valid, something else moves the window there before the last delta arrives.
    QTest::addColumn<QPointF>("movedBeforeLast");
    QTest::addColumn<QPointF>("expected");

    // NaN marks "no move", since any real point, (0, 0) included, could be a place to move to. The
    // test looks at x alone.
    const QPointF noMove(qQNaN(), qQNaN());
    // The y delta is subtracted: 200 - 5 = 195.
    QTest::newRow("right and down")
        << QPointF(100, 200) << QList<QPointF>{{10, 5}} << noMove << QPointF(110, 195);
    QTest::newRow("zero deltas keep the origin")
        << QPointF(100, 200) << QList<QPointF>{{0, 0}} << noMove << QPointF(100, 200);
    QTest::newRow("two steps add up")
        << QPointF(100, 200) << QList<QPointF>{{3, 0}, {3, 0}} << noMove << QPointF(106, 200);
    // The second step starts from the new place: 40 + 3 = 43. A view that remembered the origin
    // from the start of the drag would end at 106.
    QTest::newRow("a move in between stays in effect")
        << QPointF(100, 200) << QList<QPointF>{{3, 0}, {3, 0}} << QPointF(40, 50)
        << QPointF(43, 50);
    // 100 - 5000 = -4900 and 200 - 9000 = -8800, with nothing pulling the window back on screen.
    QTest::newRow("off every screen, unclamped")
        << QPointF(100, 200) << QList<QPointF>{{-5000, 9000}} << noMove << QPointF(-4900, -8800);
    QTest::newRow("left and up") << QPointF(300, 100) << QList<QPointF>{{-20, -30}} << noMove
                                 << QPointF(280, 130);
}

void TestDragView::dragRuleMovesTheWindowByTheDeltas() {
    QFETCH(QPointF, origin);
    QFETCH(QList<QPointF>, deltas);
    QFETCH(QPointF, movedBeforeLast);
    QFETCH(QPointF, expected);

    LoadedInterface loaded;
    QVERIFY(loaded.ready());
    platform::Window& window = loaded.window();

    window.setFrameOrigin(Point{origin.x(), origin.y()});
    // Kept to show that a drag changes the origin and leaves the size alone.
    const Size size = window.frame().size;
    for (qsizetype i = 0; i < deltas.size(); ++i) {
        if (i == deltas.size() - 1 && !qIsNaN(movedBeforeLast.x()))
            window.setFrameOrigin(Point{movedBeforeLast.x(), movedBeforeLast.y()});
        // Goes straight to the view, so this test covers the arithmetic apart from the translation
        // of Qt's mouse events.
        loaded.view().mouseDragged(platform::Event(deltas[i].x(), deltas[i].y()));
    }
    QCOMPARE(originOf(window.frame()), expected);
    QCOMPARE(window.frame().size, size);
}

void TestDragView::windowFollowsThePrimaryButtonOnly_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QList<QPointF>>("steps");
    // How far the window moves on screen, in Qt's y-down sense.
    QTest::addColumn<QPointF>("moved");

    QTest::newRow("primary, right and down")
        << Qt::LeftButton << QList<QPointF>{{30, 20}} << QPointF(30, 20);
    // The steps add up to -5 - 10 + 0 = -15 across and -10 - 15 + 0 = -25 down; the last one
    // checks that a move by nothing is harmless.
    QTest::newRow("primary, left and up in steps")
        << Qt::LeftButton << QList<QPointF>{{-5, -10}, {-10, -15}, {0, 0}} << QPointF(-15, -25);
    // An empty QPointF is (0, 0): the window must stay where it is.
    QTest::newRow("right button") << Qt::RightButton << QList<QPointF>{{30, 20}} << QPointF();
    QTest::newRow("middle button") << Qt::MiddleButton << QList<QPointF>{{30, 20}} << QPointF();
}

void TestDragView::windowFollowsThePrimaryButtonOnly() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(QList<QPointF>, steps);
    QFETCH(QPointF, moved);

    LoadedInterface loaded;
    QVERIFY(loaded.ready());
    // As at launch: the window is also movable by its background.
    loaded.window().setMovableByWindowBackground(true);
    loaded.window().setFrameOrigin(Point{150, 250});
    const QPoint before = loaded.topLevel().pos();
    const QPointF originBefore = originOf(loaded.window().frame());

    // The start is turned into a global position once, before the window moves, so the steps are
    // distances on screen and not within the window.
    dragWithButton(loaded.host(), button, loaded.host().mapToGlobal(QPointF(50, 40)), steps);

    QCOMPARE(QPointF(loaded.topLevel().pos() - before), moved);
    // The same movement in frame coordinates: (30, 20) on screen is (30, -20) here.
    QCOMPARE(originOf(loaded.window().frame()) - originBefore, QPointF(moved.x(), -moved.y()));
}

void TestDragView::dragViewCoversTheClockWindow_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("2016") << ":/clock/MainWindow-2016.ui";
    QTest::newRow("2015") << ":/clock/MainWindow-2015.ui";
}

// A press anywhere in the programs' window, on the digits too, must reach the drag view.
void TestDragView::dragViewCoversTheClockWindow() {
    QFETCH(QString, path);
    // Set before loading, as the warning comes during the load. Qt Test also fails the test if the
    // expected message never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("delegate class .* is not registered"));
    LoadedInterface loaded(path.toStdString());
    QVERIFY(loaded.ready());
    QWidget& window = loaded.topLevel();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(loaded.host().geometry(), window.rect());
    const QList<QLabel*> labels = window.findChildren<QLabel*>();
    // Without this, an interface with no labels would pass the loop below untested.
    QVERIFY(!labels.isEmpty());
    // childAt() gives the topmost visible child at a point, so getting the host means it lies
    // above the label.
    for (const QLabel* label : labels)
        QCOMPARE(window.childAt(label->geometry().center()), &loaded.host());
}

// Taken out of its window into a plain widget, the view has no window to move.
void TestDragView::viewInNoWindowMovesNothing() {
    QWidget plain;
    plain.resize(120, 80);
    plain.move(30, 40);
    LoadedInterface loaded;
    QVERIFY(loaded.ready());
    QWidget& host = loaded.host();
    // Changing the parent hides a widget, hence the show() below.
    host.setParent(&plain);
    host.setGeometry(0, 0, 120, 80);
    host.show();
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    platform::View& dragView = loaded.view();

    QVERIFY(!dragView.window());
    dragWithButton(host, Qt::LeftButton, host.mapToGlobal(QPointF(10, 10)), {{25, 15}});
    QCOMPARE(plain.pos(), QPoint(30, 40));

    auto unhosted = makeDragView(Rect{Point{0, 0}, Size{10, 10}});
    QVERIFY(!unhosted->window());
    // Has no result to compare: the check is that a drag without a window returns normally.
    unhosted->mouseDragged(platform::Event(25, 15));
}

void TestDragView::rightClickLeavesTheContextMenuToTheWindow() {
    LoadedInterface loaded;
    QVERIFY(loaded.ready());
    QWidget& window = loaded.topLevel();
    // With this policy the window answers a context menu event with a signal, which the spy
    // counts.
    window.setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy menuRequests(&window, &QWidget::customContextMenuRequested);
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                            loaded.host().mapToGlobal(QPoint(20, 20)));
    // Sent to the host, the event reaches the window only if the host leaves it unaccepted, as Qt
    // then passes it on to the parent.
    QApplication::sendEvent(&loaded.host(), &event);
    QCOMPARE(menuRequests.count(), 1);
}

void TestDragView::whatLiesBehindTheViewStaysVisible() {
    const QColor windowColour(32, 64, 128);
    const QColor beneathColour(200, 30, 30);
    LoadedInterface loaded;
    QVERIFY(loaded.ready());
    QWidget& window = loaded.topLevel();
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, windowColour);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    // Over the window's label, just under the view that covers the whole window.
    auto* beneath = new QWidget(&window);
    beneath->setGeometry(0, 0, window.width() / 2, window.height());
    QPalette beneathPalette = beneath->palette();
    beneathPalette.setColor(QPalette::Window, beneathColour);
    beneath->setPalette(beneathPalette);
    beneath->setAutoFillBackground(true);
    // A new child starts on top of its siblings, so it has to be moved below the host to be seen
    // through it.
    beneath->stackUnder(&loaded.host());
    // Needed because a child added to a window already shown stays hidden until it is shown
    // itself.
    beneath->show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QImage shot = window.grab().toImage();
    // One sample falls in each half. With a width of 200, x = 50 lies on the added widget, which
    // covers 0 to 99, and x = 150 on the bare window.
    QCOMPARE(shot.pixelColor(window.width() / 4, window.height() / 2), beneathColour);
    QCOMPARE(shot.pixelColor(window.width() * 3 / 4, window.height() / 2), windowColour);
}

QTEST_MAIN(TestDragView)
#include "tst_dragview.moc"
