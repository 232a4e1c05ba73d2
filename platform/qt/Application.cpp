// Qt backend of platform::Application: the shared running application, its activation (held for
// the first window shown where none is on screen yet) and Quit. Leaves starting the program and
// the desktop around it to applicationMain (platform/desktop).

#include "platform/Application.h"

#include "platform/Object.h"
#include "platform/qt/Backend.h"
#include "platform/qt/BackgroundRequest.h"
#include "platform/qt/WindowSystem.h"

#include <QApplication>
#include <QEvent>

#include <utility>

namespace platform {

namespace {

QWidget* windowToActivate() {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowType() == Qt::Window)
            return widget;
    return nullptr;
}

// The instance made last of those alive; applicationMain's own while its event loop runs.
Application* sharedApplication = nullptr;
} // namespace

Application::Application()
    : impl_(std::make_unique<Impl>()), previous_(std::exchange(sharedApplication, this)) {
    qt::installBackgroundRequest();
}

Application::~Application() {
    sharedApplication = previous_;
}

Application* Application::shared() {
    return sharedApplication;
}

void Application::activateIgnoringOtherApps(bool ignoring) {
    if (!ignoring && QGuiApplication::applicationState() != Qt::ApplicationActive)
        return;
    if (QWidget* window = windowToActivate())
        qt::showInFront(*window);
    else if (ignoring)
        impl_->pendingActivation.activateFirstShownWindow();
}

namespace qt {

void PendingActivation::activateFirstShownWindow() {
    if (!std::exchange(waiting_, true))
        QCoreApplication::instance()->installEventFilter(this);
}

bool PendingActivation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->windowType() == Qt::Window) {
            QCoreApplication::instance()->removeEventFilter(this);
            waiting_ = false;
            showInFront(*widget);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qt

// Queued, so that Quit chosen before the event loop runs still ends it.
void Application::terminate(const Object* /*sender*/) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

} // namespace platform
