#pragma once

// Qt side of platform::View: hosts a view in the widget tree, forwards painting and primary-button
// drags to it. Leaves hit testing, cursors, context menus and other buttons to QWidget.

#include "platform/Geometry.h"
#include "platform/View.h"

#include <QPointF>
#include <QRectF>
#include <QStringView>
#include <QWidget>

#include <memory>
#include <string_view>

namespace platform {

class Window;

struct View::Host {
    virtual ~Host() = default;
    // The hosted view's current frame, in its container's lower-left, y-up coordinates.
    virtual Rect viewFrame() const = 0;
    // The Window of the host's top level, or none.
    virtual std::shared_ptr<Window> viewWindow() const = 0;
};

} // namespace platform

namespace platform::qt {

// The widget that hosts a view inside `parent`, placed at the view's frame; it owns the view. Not
// opaque and without an automatic background fill, so that where the view draws nothing the
// window's background and the widgets beneath it show through.
class ViewHostWidget : public QWidget, public View::Host {
public:
    ViewHostWidget(std::unique_ptr<View> view, QWidget* parent);
    ~ViewHostWidget() override;
    ViewHostWidget(const ViewHostWidget&) = delete;
    ViewHostWidget& operator=(const ViewHostWidget&) = delete;

    Rect viewFrame() const override;
    std::shared_ptr<Window> viewWindow() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double containerHeight() const;
    // True when the window manager has taken over moving the window for this press.
    bool startSystemMove();

    std::unique_ptr<View> view_;
    QPointF lastPointer_;
    bool dragging_ = false;
};

// Makes a ViewHostWidget for `view` inside `parent`.
QWidget* createViewHost(std::unique_ptr<View> view, QWidget* parent);

// What a compiled interface makes for a custom class it names: the host of the view that the
// class registry creates for that class name (an empty view, with a warning, when none is).
class RegisteredViewHost : public ViewHostWidget {
public:
    RegisteredViewHost(std::string_view className, QWidget* parent);
};

// Between Qt's top-left, y-down rectangles and the layer's lower-left, y-up ones inside a
// container of the given height. The mapping is its own inverse, so one function serves both
// ways.
Rect fromQtRect(const QRectF& rect, double containerHeight);
QRectF toQtRect(const Rect& rect, double containerHeight);

// What a primary-button press in a hosted view starts.
enum class PrimaryPress {
    // The view gets the drag and moves the window itself.
    DeliverDrags,
    // The window manager moves the window; the view gets no drag.
    SystemMove,
};

// Where the program may place its own windows, drags always go to the view, so its drag rule
// moves the window whatever the move-by-background setting says. Wayland gives programs no say
// over window positions, so there a window that is movable by its background is moved by the
// compositor instead; otherwise the drag would go nowhere.
PrimaryPress primaryPressHandling(bool movableByWindowBackground, QStringView platformName);

} // namespace platform::qt
