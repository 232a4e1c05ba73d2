// Qt backend: the widget that hosts a platform::View, made directly or by a compiled interface for
// a registered view class. Provides placement from the view's frame, painting forwarded to
// drawRect and primary-button drags as deltas in points. Leaves hit testing, cursors, context
// menus, the other buttons and the window's own position to QWidget and Window.

#include "platform/qt/ViewHost.h"

#include "platform/ClassRegistry.h"
#include "platform/Event.h"
#include "platform/Window.h"
#include "platform/qt/Backend.h"
#include "platform/qt/WindowSystem.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWidget>
#include <QWindow>
#include <QtDebug>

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
    return movableByWindowBackground && isWaylandPlatform(platformName)
               ? PrimaryPress::SystemMove
               : PrimaryPress::DeliverDrags;
}

ViewHostWidget::ViewHostWidget(std::unique_ptr<View> view, QWidget* parent)
    : QWidget(parent), view_(std::move(view)) {
    setGeometry(toQtRect(view_->frame(), containerHeight()).toRect());
    view_->setHost(this);
}

ViewHostWidget::~ViewHostWidget() {
    view_->setHost(nullptr);
}

Rect ViewHostWidget::viewFrame() const {
    return fromQtRect(QRectF(geometry()), containerHeight());
}

std::shared_ptr<Window> ViewHostWidget::viewWindow() const {
    return windowForWidget(this);
}

void ViewHostWidget::paintEvent(QPaintEvent* event) {
    view_->drawRect(fromQtRect(QRectF(event->rect()), height()));
}

void ViewHostWidget::mousePressEvent(QMouseEvent* event) {
    lastPointer_ = event->globalPosition();
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    dragging_ = !startSystemMove();
}

void ViewHostWidget::mouseMoveEvent(QMouseEvent* event) {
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

void ViewHostWidget::mouseReleaseEvent(QMouseEvent* event) {
    lastPointer_ = event->globalPosition();
    if (event->button() != Qt::LeftButton || !dragging_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    dragging_ = false;
}

double ViewHostWidget::containerHeight() const {
    return parentWidget() != nullptr ? parentWidget()->height() : 0.0;
}

bool ViewHostWidget::startSystemMove() {
    const std::shared_ptr<Window> window = viewWindow();
    const bool movable = window != nullptr && window->isMovableByWindowBackground();
    if (primaryPressHandling(movable, QGuiApplication::platformName()) != PrimaryPress::SystemMove)
        return false;
    QWindow* handle = QWidget::window()->windowHandle();
    return handle != nullptr && handle->startSystemMove();
}

namespace {

// A view that draws nothing, for a class the interface names that nobody registered.
std::unique_ptr<View> registeredView(std::string_view className) {
    const ClassDescription* description = ClassRegistry::shared().find(className);
    if (description == nullptr || !description->createView) {
        qWarning("the interface's view class %.*s is not registered", int(className.size()),
                 className.data());
        return std::make_unique<View>(Rect{});
    }
    return description->createView(Rect{});
}

} // namespace

QWidget* createViewHost(std::unique_ptr<View> view, QWidget* parent) {
    return new ViewHostWidget(std::move(view), parent); // owned by parent, or by the caller
}

RegisteredViewHost::RegisteredViewHost(std::string_view className, QWidget* parent)
    : ViewHostWidget(registeredView(className), parent) {}

} // namespace platform::qt
