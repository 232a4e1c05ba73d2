// Qt backend of platform::Timer: precise repeating QTimers owned by the application's run loop,
// whose ticks wait while a modal notice is open or a menu is being tracked, and the run loop's
// one-command-at-a-time rule. Leaves invalidating single timers out: the program's timers run
// until the process ends.

#include "platform/Timer.h"

#include "platform/qt/Backend.h"
#include "platform/qt/WindowSystem.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

struct qt::RunLoop::ScheduledTimer {
    // Names the timer in posted deliveries, which may outlive it.
    std::uint64_t id = 0;
    QTimer timer;
    std::function<void()> action;
    bool repeats = false;
    // A tick fell due while a notice was open and waits to be delivered.
    bool held = false;
    // The held tick's delivery is posted to the event loop.
    bool deliveryPosted = false;
};

namespace qt {

RunLoop::RunLoop() = default;
RunLoop::~RunLoop() = default;

void RunLoop::schedule(double seconds, std::function<void()> action, bool repeats) {
    // Qt counts whole milliseconds; shorter intervals, zero and negative ones fire as soon as
    // Qt allows, as with the toolkits that take a minimum.
    constexpr double longestInterval = 24.0 * 24 * 3600 * 1000; // QTimer's int range in ms
    const double milliseconds =
        std::isfinite(seconds) ? std::clamp(seconds * 1000.0, 1.0, longestInterval) : 1.0;
    auto scheduled = std::make_unique<ScheduledTimer>();
    scheduled->id = ++lastTimerId_;
    scheduled->action = std::move(action);
    scheduled->repeats = repeats;
    scheduled->timer.setTimerType(Qt::PreciseTimer);
    scheduled->timer.setSingleShot(!repeats);
    ScheduledTimer& timer = *scheduled;
    QObject::connect(&timer.timer, &QTimer::timeout, this, [this, &timer] { timedOut(timer); });
    timer.timer.start(static_cast<int>(std::lround(milliseconds)));
    timers_.push_back(std::move(scheduled));
}

void RunLoop::invalidateTimers() {
    timers_.clear();
}

void RunLoop::timedOut(ScheduledTimer& timer) {
    if (modalDepth_ > 0) {
        timer.held = true;
        return;
    }
    if (QWidget* menu = QApplication::activePopupWidget()) {
        timer.held = true;
        holdUntilHidden(*menu);
        return;
    }
    // A regular tick supersedes one still waiting from a closed notice.
    timer.held = false;
    run(timer);
}

void RunLoop::run(ScheduledTimer& timer) {
    const auto action = timer.action; // the action may end the timer by scheduling or clearing
    if (!timer.repeats)
        std::erase_if(timers_, [&timer](const auto& entry) { return entry.get() == &timer; });
    action();
}

RunLoop::ScheduledTimer* RunLoop::find(std::uint64_t id) const {
    const auto entry = std::find_if(timers_.begin(), timers_.end(),
                                    [id](const auto& candidate) { return candidate->id == id; });
    return entry != timers_.end() ? entry->get() : nullptr;
}

// Posted rather than called, so the tick runs from the event loop and never inside the code that
// opened the notice.
void RunLoop::releaseHeldTicks() {
    for (const auto& timer : timers_) {
        if (timer->held && !timer->deliveryPosted) {
            timer->deliveryPosted = true;
            QMetaObject::invokeMethod(
                this, [this, id = timer->id] { deliverHeldTick(id); }, Qt::QueuedConnection);
        }
    }
}

// A menu is tracked as a popup: its ticks wait as a notice's do, and come once it is gone.
void RunLoop::holdUntilHidden(QWidget& menu) {
    if (!trackedMenu_) {
        trackedMenu_ = &menu;
        menu.installEventFilter(this);
    }
}

bool RunLoop::eventFilter(QObject* watched, QEvent* event) {
    if (watched == trackedMenu_ && event->type() == QEvent::Hide) {
        trackedMenu_->removeEventFilter(this);
        trackedMenu_.clear();
        if (modalDepth_ == 0)
            releaseHeldTicks();
    }
    return QObject::eventFilter(watched, event);
}

void RunLoop::deliverHeldTick(std::uint64_t id) {
    ScheduledTimer* timer = find(id);
    if (!timer)
        return;
    timer->deliveryPosted = false;
    if (!timer->held || modalDepth_ > 0)
        return;
    // Another menu opened meanwhile (a submenu, or the next one chosen): it holds the tick on.
    if (QWidget* menu = QApplication::activePopupWidget()) {
        holdUntilHidden(*menu);
        return;
    }
    timer->held = false;
    run(*timer);
}

void RunLoop::runCommand(const std::function<void()>& command) {
    if (modalDepth_ > 0) {
        if (QWidget* notice = QApplication::activeModalWidget())
            showInFront(*notice);
        return;
    }
    const ModalScope running(*this);
    command();
}

RunLoop::ModalScope::ModalScope(RunLoop& loop) : loop_(loop) {
    ++loop_.modalDepth_;
}

RunLoop::ModalScope::~ModalScope() {
    if (--loop_.modalDepth_ == 0)
        loop_.releaseHeldTicks();
}

} // namespace qt

void Timer::scheduledTimerWithTimeInterval(double seconds, std::function<void()> action,
                                           bool repeats) {
    if (Application* application = Application::shared())
        BackendAccess::state(*application).runLoop.schedule(seconds, std::move(action), repeats);
}

} // namespace platform
