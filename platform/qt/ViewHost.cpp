// Qt backend: the widget that hosts a platform::View. Provides placement from the view's frame,
// painting forwarded to drawRect and primary-button drags as deltas in points. Leaves hit testing,
// cursors, context menus, the other buttons and the window's own position to QWidget and Window.

#include "platform/qt/ViewHost.h"

#include "platform/Event.h"
#include "platform/Window.h"
#include "platform/qt/Backend.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWidget>
#include <QWindow>

namespace platform::qt {

Rect fromQtRect(const QRectF& rect, double containerHeight) {
    return Rect{Point{rect.x(), containerHeight - rect.y() - rect.height()},
                Size{rect.width(), rect.height()}};
}

QRectF toQtRect(const Rect& rect, double containerHeight) {
    return QRectF(rect.origin.x, containerHeight - rect.origin.y - rect.size.height,
                  rect.size.width, rect.size.height);
}

PrimaryPress primaryPressHandling(bool movableByWindowBackground, QStringView platformName) {
    const bool placesOwnWindows = !platformName.startsWith(u"wayland");
    return movableByWindowBackground && !placesOwnWindows ? PrimaryPress::SystemMove
                                                          : PrimaryPress::DeliverDrags;
}

namespace {

// Not opaque and without an automatic background fill, so that where the view draws nothing the
// window's background and the widgets beneath it show through.
class ViewHostWidget final : public QWidget, public View::Host {
public:
    ViewHostWidget(std::unique_ptr<View> view, QWidget* parent)
        : QWidget(parent), view_(std::move(view)) {
        setGeometry(toQtRect(view_->frame(), containerHeight()).toRect());
        view_->setHost(this);
    }

    ~ViewHostWidget() override { view_->setHost(nullptr); }

    ViewHostWidget(const ViewHostWidget&) = delete;
    ViewHostWidget& operator=(const ViewHostWidget&) = delete;

    Rect viewFrame() const override { return fromQtRect(QRectF(geometry()), containerHeight()); }

    std::shared_ptr<Window> viewWindow() const override { return windowForWidget(this); }

protected:
    void paintEvent(QPaintEvent* event) override {
        view_->drawRect(fromQtRect(QRectF(event->rect()), height()));
    }

    void mousePressEvent(QMouseEvent* event) override {
        lastPointer_ = event->globalPosition();
        if (event->button() != Qt::LeftButton) {
            QWidget::mousePressEvent(event);
            return;
        }
        event->accept();
        dragging_ = !startSystemMove();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const QPointF delta = event->globalPosition() - lastPointer_;
        lastPointer_ = event->globalPosition();
        if (!dragging_ || !event->buttons().testFlag(Qt::LeftButton)) {
            dragging_ = false;
            QWidget::mouseMoveEvent(event);
            return;
        }
        event->accept();
        // Qt's y grows downward, which is the sense of the event's deltaY.
        view_->mouseDragged(Event(delta.x(), delta.y()));
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        lastPointer_ = event->globalPosition();
        if (event->button() != Qt::LeftButton || !dragging_) {
            QWidget::mouseReleaseEvent(event);
            return;
        }
        event->accept();
        dragging_ = false;
    }

private:
    double containerHeight() const {
        return parentWidget() != nullptr ? parentWidget()->height() : 0.0;
    }

    // True when the window manager has taken over moving the window for this press.
    bool startSystemMove() {
        const std::shared_ptr<Window> window = viewWindow();
        const bool movable = window != nullptr && window->isMovableByWindowBackground();
        if (primaryPressHandling(movable, QGuiApplication::platformName()) !=
            PrimaryPress::SystemMove) {
            return false;
        }
        QWindow* handle = QWidget::window()->windowHandle();
        return handle != nullptr && handle->startSystemMove();
    }

    std::unique_ptr<View> view_;
    QPointF lastPointer_;
    bool dragging_ = false;
};

} // namespace

QWidget* createViewHost(std::unique_ptr<View> view, QWidget* parent) {
    return new ViewHostWidget(std::move(view), parent); // owned by parent, or by the caller
}

} // namespace platform::qt
