#pragma once

#include "clock/EditionProfile.h"
#include "platform/ClassRegistry.h"
#include "platform/Object.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {
class Date;
struct SharedFileListError;
class TextField;
class Window;
} // namespace platform

namespace orvanta {

// The clock's controller: launch sequence, the 15-second countdown tick, the one-shot
// event-begun notice and the run-at-startup commands. Everything runs on the main thread, so the
// fields need no atomics or locks.
class AppDelegate : public platform::Object, public platform::ApplicationDelegate {
public:
    static constexpr double tickSeconds = 15.0;

    // `tickPeriod` is the programs' tickSeconds; tests shorten it to watch ticks in real time.
    explicit AppDelegate(const EditionProfile& profile, double tickPeriod = tickSeconds);
    ~AppDelegate() override;

    void applicationDidFinishLaunching(const platform::Notification& notification) override;
    void updateLoop();
    void eventBegan();
    void runAtStartup(const platform::Object* sender);
    void dontRunAtStartup(const platform::Object* sender);
    // Each tells why the list was not changed as asked; its reason is `none` when it was.
    platform::SharedFileListError addAppAsLoginItem();
    platform::SharedFileListError deleteAppFromLoginItem();

    std::shared_ptr<platform::Window> window() const;
    void setWindow(std::weak_ptr<platform::Window> window);
    std::shared_ptr<const platform::Date> eventDate() const;
    void setEventDate(std::shared_ptr<const platform::Date> eventDate);
    std::shared_ptr<platform::TextField> days() const;
    void setDays(std::shared_ptr<platform::TextField> days);
    std::shared_ptr<platform::TextField> hours() const;
    void setHours(std::shared_ptr<platform::TextField> hours);
    std::shared_ptr<platform::TextField> minutes() const;
    void setMinutes(std::shared_ptr<platform::TextField> minutes);
    bool notified() const;
    void setNotified(bool notified);

    // The outlets, the launch hook and the two commands, for the class registry.
    static platform::ClassBuilder<AppDelegate> describe(const EditionProfile& profile);

private:
    const EditionProfile profile_;
    const double tickPeriod_;
    // Declared in the order the controller gives them up in reverse.
    std::weak_ptr<platform::Window> window_;
    std::shared_ptr<const platform::Date> eventDate_;
    std::shared_ptr<platform::TextField> days_;
    std::shared_ptr<platform::TextField> hours_;
    std::shared_ptr<platform::TextField> minutes_;
    bool notified_ = false;
    // What screen readers were last given, so that a tick that changes no count (most ticks)
    // builds and sends no text; a new field or window is described at the next tick.
    struct Described {
        bool begun = false;
        std::int64_t days = 0;
        std::int32_t hours = 0;
        std::int32_t minutes = 0;
        bool operator==(const Described&) const = default;
    };
    std::optional<Described> described_;
    // The repeating timer reaches the controller only through this, so a tick that outlives
    // the controller (an interface unloaded in tests) does nothing.
    const std::shared_ptr<AppDelegate* const> tickTarget_ =
        std::make_shared<AppDelegate* const>(this);
};

} // namespace orvanta
