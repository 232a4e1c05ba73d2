// Qt backend: the program's first window reaches the screen, or standard error says why not. A
// window manager that is still starting can lose the map request of a window shown meanwhile:
// openbox, started at the same moment as the program as at login, takes the screen's map requests
// over before it handles any, and drops those that come in between. The window then stays
// unmapped, and the program shows nothing and waits for ever. On X11 the window is asked for again
// every half second until the window manager has it, also once standard error has said so. Leaves
// later windows alone: by then a window manager that was starting is running.

#include "platform/desktop/FirstWindowWatch.h"

#include "platform/desktop/X11.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace platform::desktop {

namespace {

constexpr auto checkInterval = std::chrono::milliseconds(500);
// Far longer than any window manager takes to map a window, even under load.
constexpr auto sayItAfter = std::chrono::seconds(10);
constexpr int checksBeforeSayingSo = static_cast<int>(sayItAfter / checkInterval);

// Normal windows and dialogs, which the window manager maps; not menus, tooltips or windows that
// bypass it.
bool managedTopLevel(const QWidget& widget) {
    const Qt::WindowType type = widget.windowType();
    return widget.isWindow() && (type == Qt::Window || type == Qt::Dialog) &&
           !(widget.windowFlags() & (Qt::BypassWindowManagerHint | Qt::X11BypassWindowManagerHint));
}

template <typename Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// Mapped (by the window manager, or by the X server where none runs), or taken over by the window
// manager, which may keep it unmapped on purpose: iconified, or on another desktop. A window that
// is gone counts too: there is nothing left to ask for.
bool x11WindowArrived(xcb_connection_t* connection, xcb_window_t window) {
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window),
                                        nullptr),
        &std::free);
    if (!attributes || attributes->map_state != XCB_MAP_STATE_UNMAPPED)
        return true;
    const xcb_atom_t wmState = existingAtom(connection, "WM_STATE");
    if (wmState == XCB_ATOM_NONE)
        return false; // No window manager has run on this display yet.
    const XcbReply<xcb_get_property_reply_t> state(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, wmState, wmState, 0, 2), nullptr),
        &std::free);
    return state && state->type != XCB_ATOM_NONE;
}

// Whether the window has reached the window system; on X11 it is asked for again when not.
bool arrivedOrAskedAgain(QWidget& widget) {
    xcb_connection_t* connection = qtX11Connection();
    if (!connection)
        return widget.windowHandle() && widget.windowHandle()->isExposed();
    const auto window = static_cast<xcb_window_t>(widget.winId());
    if (x11WindowArrived(connection, window))
        return true;
    xcb_map_window(connection, window);
    xcb_flush(connection);
    return false;
}

} // namespace

FirstWindowWatch::FirstWindowWatch(std::string program) : program_(std::move(program)) {
    timer_.setInterval(checkInterval);
    connect(&timer_, &QTimer::timeout, this, &FirstWindowWatch::check);
    QCoreApplication::instance()->installEventFilter(this);
}

bool FirstWindowWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (managedTopLevel(*widget)) {
            window_ = widget;
            QCoreApplication::instance()->removeEventFilter(this);
            timer_.start();
        }
    }
    return QObject::eventFilter(watched, event);
}

void FirstWindowWatch::check() {
    // A window the program has closed or hidden again is no longer waited for.
    if (!window_ || !window_->isVisible() || arrivedOrAskedAgain(*window_)) {
        timer_.stop();
        return;
    }
    // Said once; the window is still asked for, so it comes when the window manager answers.
    if (++checks_ == checksBeforeSayingSo) {
        std::fprintf(stderr,
                     "%s: cannot show its window: the window system has not put it on "
                     "screen within %d seconds\n",
                     program_.c_str(), static_cast<int>(sayItAfter.count()));
    }
}

} // namespace platform::desktop
