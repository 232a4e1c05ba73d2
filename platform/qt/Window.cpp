// Qt backend of platform::Window: geometry converted between Qt's top-left, y-down pixels and the
// layer's lower-left, y-up coordinates of the primary screen, size limits, ordering. Leaves
// dragging by the background to the hosted views, which read the stored flag.

#include "platform/qt/Backend.h"
#include "platform/qt/WindowSystem.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

bool withinWidgetRange(double value) {
    return std::isfinite(value) && std::abs(value) <= double{QWIDGETSIZE_MAX};
}

// Qt geometry is integral; keep huge or non-finite values inside what a widget accepts.
int toPixels(double value) {
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(
        std::lround(std::clamp(value, -double{QWIDGETSIZE_MAX}, double{QWIDGETSIZE_MAX})));
}

QRect primaryScreenGeometry() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

// Bottom edge of the primary screen in Qt coordinates: y = 0 of the layer.
int screenBottom() {
    const QRect screen = primaryScreenGeometry();
    return screen.y() + screen.height();
}

// The window manager's decorations: outer frame less client area.
QSize decorationSize(const QWidget& widget) {
    return widget.frameGeometry().size() - widget.size();
}

QSize clientSizeFor(const QWidget& widget, Size outer) {
    const QSize client =
        QSize(toPixels(outer.width), toPixels(outer.height)) - decorationSize(widget);
    return client.expandedTo(QSize(0, 0)).boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// Equal limits mean a window the user cannot resize; say so to layouts and the window manager too,
// whose maximize button (offered by Qt's Motif hints unless turned off) would do nothing else.
void applySizePolicy(QWidget& widget) {
    const bool fixed = widget.minimumSize() == widget.maximumSize();
    widget.setSizePolicy(fixed ? QSizePolicy::Fixed : QSizePolicy::Preferred,
                         fixed ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    if (widget.isWindow() && widget.windowType() == Qt::Window) {
        constexpr Qt::WindowFlags fixedSize =
            Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
        const Qt::WindowFlags wanted = fixed ? fixedSize : Qt::WindowFlags(Qt::Window);
        if (widget.windowFlags() != wanted) {
            // Changing the flags hides a window that is shown.
            const bool shown = widget.isVisible();
            widget.setWindowFlags(wanted);
            if (shown)
                widget.show();
        }
    }
}

// As Qt's fit below reckons it: a screen's area less the desktop's panels.
bool whollyOnAScreen(const QRect& frame) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&frame](const QScreen* screen) {
        return screen->availableGeometry().contains(frame);
    });
}

// Qt places a window shown again anew unless the program itself has placed it, and a window closed
// to the tray comes back as a new X window without a position hint: one that the window manager
// moved (a title-bar drag, a keyboard move) would come back wherever new windows go (xfwm4: the
// screen's centre). So a window the program hides is placed where it was, which Qt then hints.
// A place that the screens of now no longer hold wholly (a monitor unplugged, a lower resolution)
// is fitted onto one by Qt's restoreGeometry; only then, for that fit also nudges a window that it
// finds too near the top edge for its guess at the title bar.
class PlaceKeeper final : public QObject {
public:
    explicit PlaceKeeper(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Spontaneous hides and shows are the window manager's (minimizing), which keeps the place
        // itself.
        if (watched != &window_ || event->spontaneous() || !qt::programPlacesWindows())
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Hide) {
            kept_ = window_.saveGeometry();
            window_.move(window_.pos());
        } else if (event->type() == QEvent::Show && !kept_.isEmpty() &&
                   !whollyOnAScreen(window_.frameGeometry())) {
            window_.restoreGeometry(kept_);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& window_;
    QByteArray kept_;
};

} // namespace

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    if (QWidget* widget = impl_->widget; widget && widget->isWindow())
        new PlaceKeeper(*widget); // owned by the widget
}
Window::~Window() = default;

Rect Window::frame() const {
    const QWidget* widget = impl_->widget;
    if (!widget)
        return {};
    const QRect outer = widget->frameGeometry();
    const Size size{double(outer.width()), double(outer.height())};
    // Unless the window manager, the user or a resize has moved the window since.
    if (const auto& requested = impl_->requestedOrigin;
        requested && requested->outerFrame == outer && requested->screen == primaryScreenGeometry())
        return Rect{requested->origin, size};
    return Rect{Point{double(outer.x() - primaryScreenGeometry().x()),
                      double(screenBottom() - (outer.y() + outer.height()))},
                size};
}

void Window::setMinSize(Size size) {
    if (QWidget* widget = impl_->widget) {
        widget->setMinimumSize(clientSizeFor(*widget, size));
        applySizePolicy(*widget);
    }
}

void Window::setMaxSize(Size size) {
    if (QWidget* widget = impl_->widget) {
        widget->setMaximumSize(clientSizeFor(*widget, size));
        applySizePolicy(*widget);
    }
}

void Window::setMovableByWindowBackground(bool movable) {
    if (impl_->widget)
        impl_->movableByWindowBackground = movable;
}

bool Window::isMovableByWindowBackground() const {
    return impl_->widget && impl_->movableByWindowBackground;
}

void Window::makeKeyAndOrderFront(const Object* /*sender*/) {
    if (QWidget* widget = impl_->widget)
        qt::showInFront(*widget);
}

// The program has one window, so only the front place means anything: 0 raises it, other indices
// leave the order as it is.
void Window::setOrderedIndex(int index) {
    if (QWidget* widget = impl_->widget; widget && index == 0 && qt::programPlacesWindows())
        widget->raise();
}

// Where the compositor places windows (Wayland) the request is dropped.
void Window::setFrameOrigin(Point origin) {
    QWidget* widget = impl_->widget;
    if (!widget || !qt::programPlacesWindows())
        return;
    const int outerHeight = widget->frameGeometry().height();
    widget->move(toPixels(origin.x) + primaryScreenGeometry().x(),
                 screenBottom() - toPixels(origin.y) - outerHeight);
    impl_->requestedOrigin.reset();
    // An origin that had to be clamped is not where the window is.
    if (withinWidgetRange(origin.x) && withinWidgetRange(origin.y)) {
        impl_->requestedOrigin =
            Window::Impl::RequestedOrigin{origin, widget->frameGeometry(), primaryScreenGeometry()};
    }
}

namespace qt {

std::shared_ptr<Window> windowForWidget(const QWidget* widget) {
    if (!widget)
        return nullptr;
    const auto* link =
        widget->window()->findChild<WindowLink*>(QString(), Qt::FindDirectChildrenOnly);
    return link ? link->window() : nullptr;
}

} // namespace qt

} // namespace platform
