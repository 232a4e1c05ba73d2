// The Qt host that carries a platform view in the widget tree: where it places the view, the
// dirty area it hands to drawing, how a primary press is handled on each platform, and the
// conversion between Qt's y-down rectangles and the views' y-up ones.
#include "platform/Geometry.h"
#include "platform/View.h"
#include "platform/qt/ViewHost.h"

#include <QImage>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// Copies the four numbers without a flip. The rectangles passed in are already y-up and sit in a
// QRectF only to fit a test column, so y changes nowhere but in the conversion being checked.
Rect toRect(const QRectF& rect) {
    return Rect{Point{rect.x(), rect.y()}, Size{rect.width(), rect.height()}};
}

// Records what the backend hands to a view.
class RecordingView : public platform::View {
public:
    explicit RecordingView(Rect frame) : platform::View(frame) {}
    // Paints nothing; the newest dirty rectangle is at the back.
    void drawRect(Rect dirtyRect) override { dirtyRects.push_back(dirtyRect); }
    std::vector<Rect> dirtyRects;
};

} // namespace

class ViewHostTest : public QObject {
    Q_OBJECT

private slots:
    void primaryPressHandlingFollowsThePlatform_data();
    void primaryPressHandlingFollowsThePlatform();
    void rectanglesConvertBothWays_data();
    void rectanglesConvertBothWays();
    void hostPlacesTheViewAtItsFrame();
    void drawRectGetsTheDirtyAreaInViewCoordinates();
};

// A system move is expected only where the window is movable by its background and the platform is
// Wayland. The wayland-egl row means that comparing with the bare name "wayland" is not enough.
void ViewHostTest::primaryPressHandlingFollowsThePlatform_data() {
    QTest::addColumn<bool>("movableByBackground");
    QTest::addColumn<QString>("platformName");
    QTest::addColumn<bool>("systemMove");

    QTest::newRow("X11") << true << "xcb" << false;
    QTest::newRow("X11, not movable by background") << false << "xcb" << false;
    QTest::newRow("offscreen") << true << "offscreen" << false;
    QTest::newRow("Wayland") << true << "wayland" << true;
    QTest::newRow("Wayland over EGL") << true << "wayland-egl" << true;
    QTest::newRow("Wayland, not movable by background") << false << "wayland" << false;
}

void ViewHostTest::primaryPressHandlingFollowsThePlatform() {
    QFETCH(bool, movableByBackground);
    QFETCH(QString, platformName);
    QFETCH(bool, systemMove);

    using platform::qt::PrimaryPress;
    QCOMPARE(platform::qt::primaryPressHandling(movableByBackground, platformName),
             systemMove ? PrimaryPress::SystemMove : PrimaryPress::DeliverDrags);
}

void ViewHostTest::rectanglesConvertBothWays_data() {
    QTest::addColumn<QRectF>("qtRect");
    QTest::addColumn<double>("containerHeight");
    // Origin at the container's lower-left corner, y up.
    QTest::addColumn<QRectF>("layerRect");

    // The layer's y is the container height less the Qt y less the rectangle's height: 100 - 0 - 5
    // = 95. The x, width and height pass through unchanged.
    QTest::newRow("top-left corner") << QRectF(0, 0, 10, 5) << 100.0 << QRectF(0, 95, 10, 5);
    QTest::newRow("on the bottom edge") << QRectF(20, 80, 30, 20) << 100.0 << QRectF(20, 0, 30, 20);
    QTest::newRow("the whole container")
        << QRectF(0, 0, 200, 100) << 100.0 << QRectF(0, 0, 200, 100);
    // Nothing is clamped: 100 - (-10) - 5 = 105, beyond the container's top edge at 100.
    QTest::newRow("above the container") << QRectF(5, -10, 5, 5) << 100.0 << QRectF(5, 105, 5, 5);
    QTest::newRow("fractions") << QRectF(1.5, 2.25, 3.5, 4.5) << 10.0
                               << QRectF(1.5, 3.25, 3.5, 4.5);
}

void ViewHostTest::rectanglesConvertBothWays() {
    QFETCH(QRectF, qtRect);
    QFETCH(double, containerHeight);
    QFETCH(QRectF, layerRect);

    QCOMPARE(platform::qt::fromQtRect(qtRect, containerHeight), toRect(layerRect));
    // The same subtraction undoes itself: 100 - 95 - 5 = 0 again.
    QCOMPARE(platform::qt::toQtRect(toRect(layerRect), containerHeight), qtRect);
}

void ViewHostTest::hostPlacesTheViewAtItsFrame() {
    QWidget parent;
    parent.resize(200, 100);
    const Rect frame{Point{20, 10}, Size{60, 30}};
    auto view = std::make_unique<RecordingView>(frame);
    // Taken before the pointer is moved away, because the checks still read the view after its
    // ownership has passed to the host.
    RecordingView& recording = *view;
    QWidget* host = platform::qt::createViewHost(std::move(view), &parent);

    // The view's bottom edge at 10 becomes a top edge at 100 - 10 - 30 = 60.
    QCOMPARE(host->geometry(), QRect(20, 60, 60, 30));
    QCOMPARE(recording.frame(), frame);
    // Moving the widget must write back to the view's frame: 100 - 0 - 30 = 70.
    host->move(0, 0);
    QCOMPARE(recording.frame(), (Rect{Point{0, 70}, Size{60, 30}}));
}

void ViewHostTest::drawRectGetsTheDirtyAreaInViewCoordinates() {
    QWidget parent;
    parent.resize(100, 100);
    auto view = std::make_unique<RecordingView>(Rect{Point{0, 0}, Size{40, 30}});
    RecordingView& recording = *view;
    QWidget* host = platform::qt::createViewHost(std::move(view), &parent);

    QImage image(host->size(), QImage::Format_ARGB32);
    // The region is in the host's own y-down coordinates, and the flip uses the view's height of
    // 30, not the parent's 100: 30 - 3 - 5 = 22.
    host->render(&image, QPoint(), QRegion(2, 3, 10, 5));
    // Calling back() on an empty vector is undefined, so this check must come first.
    QVERIFY(!recording.dirtyRects.empty());
    QCOMPARE(recording.dirtyRects.back(), (Rect{Point{2, 22}, Size{10, 5}}));
}

QTEST_MAIN(ViewHostTest)
#include "tst_viewhost.moc"
