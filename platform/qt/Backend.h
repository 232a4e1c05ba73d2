#pragma once

// Qt backend internals shared by the backend's files: the widgets behind Window and TextField, the
// link from a widget to its Window, the run loop that owns timers and counts open notices, and
// BackendAccess, the backend's only way past the public classes' private parts.
// Leaves the interface file, the notice's look and the session's menus to their own files.

#include "platform/Application.h"
#include "platform/LoadedInterface.h"
#include "platform/TextField.h"
#include "platform/Window.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QTimer;

namespace platform {

struct Window::Impl {
    // Qt places windows on whole pixels. The origin last asked for is kept with where it put the
    // window, so that fractional moves (drags under fractional scale factors) add up exactly.
    struct RequestedOrigin {
        Point origin;
        QRect outerFrame;
        QRect screen;
    };

    QPointer<QWidget> widget;
    bool movableByWindowBackground = false;
    std::optional<RequestedOrigin> requestedOrigin = std::nullopt;
};

struct TextField::Impl {
    QPointer<QLabel> label;
};

namespace qt {

// The layer's texts are UTF-8.
inline QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Lets code that only has a widget (a hosted view) find the Window of its top-level widget.
class WindowLink : public QObject {
    Q_OBJECT
public:
    WindowLink(std::weak_ptr<Window> window, QWidget* topLevel)
        : QObject(topLevel), window_(std::move(window)) {}
    std::shared_ptr<Window> window() const { return window_.lock(); }

private:
    std::weak_ptr<Window> window_;
};

// The Window of the top-level widget that holds `widget`, or none.
std::shared_ptr<Window> windowForWidget(const QWidget* widget);

// Owns the program's timers and holds their ticks back while a modal notice runs or a menu is
// tracked: Qt's nested event loops and open popups deliver timeouts, the layer's timers must not.
class RunLoop : public QObject {
    Q_OBJECT
public:
    RunLoop();
    ~RunLoop() override;

    void schedule(double seconds, std::function<void()> action, bool repeats);
    // Ends every timer; for tests that must not see ticks scheduled by earlier cases.
    void invalidateTimers();

    // Runs a command of the interface, unless a notice is open, the program waits for a peer's
    // answer as under one, or another command runs: then the command is dropped, and an open
    // notice comes forward in its place. Held input does not stop a tray menu's command, which
    // comes over D-Bus. Ticks wait while the command runs, as under a notice.
    void runCommand(const std::function<void()>& command);

    // Marks a modal notice as open for as long as it lives.
    class ModalScope {
    public:
        explicit ModalScope(RunLoop& loop);
        ~ModalScope();
        ModalScope(const ModalScope&) = delete;
        ModalScope& operator=(const ModalScope&) = delete;

    private:
        RunLoop& loop_;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ScheduledTimer;
    void timedOut(ScheduledTimer& timer);
    void holdUntilHidden(QWidget& menu);
    void deliverHeldTick(std::uint64_t id);
    void run(ScheduledTimer& timer);
    void releaseHeldTicks();
    ScheduledTimer* find(std::uint64_t id) const;

    std::vector<std::unique_ptr<ScheduledTimer>> timers_;
    std::uint64_t lastTimerId_ = 0;
    int modalDepth_ = 0;
    // The open menu whose closing releases held ticks.
    QPointer<QWidget> trackedMenu_;
};

// An activation asked for while no window is on screen (at launch, before the window is shown)
// waits for the first main window that is shown, and makes it the active one.
class PendingActivation : public QObject {
    Q_OBJECT
public:
    void activateFirstShownWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool waiting_ = false;
};

} // namespace qt

struct Application::Impl {
    qt::RunLoop runLoop;
    qt::PendingActivation pendingActivation;
};

// The backend's one way to make the public objects and reach the state behind them, which the
// public headers keep private.
struct BackendAccess {
    static std::shared_ptr<Window> makeWindow(Window::Impl state) {
        return std::shared_ptr<Window>(
            new Window(std::make_unique<Window::Impl>(std::move(state))));
    }
    static std::shared_ptr<TextField> makeTextField(TextField::Impl state) {
        return std::shared_ptr<TextField>(
            new TextField(std::make_unique<TextField::Impl>(std::move(state))));
    }
    // LoadedInterface::Impl is complete in LoadedInterfaceState.h.
    static LoadedInterface::Impl& state(LoadedInterface& interface) { return *interface.impl_; }
    static const LoadedInterface::Impl& state(const LoadedInterface& interface) {
        return *interface.impl_;
    }
    static Application::Impl& state(Application& application) { return *application.impl_; }
};

} // namespace platform
