#include "clock/AppDelegate.h"

#include "clock/AccessibleTexts.h"
#include "loginitems/LoginItems.h"

#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/Date.h"
#include "platform/Format.h"
#include "platform/Geometry.h"
#include "platform/SharedFileList.h"
#include "platform/TextField.h"
#include "platform/Timer.h"
#include "platform/Window.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace orvanta {
namespace {

constexpr std::int32_t secondsPerDay = 86400;
constexpr std::int32_t secondsPerHour = 3600;
constexpr std::int32_t secondsPerMinute = 60;

// The first day count whose product with secondsPerDay no longer fits 32 bits.
constexpr double firstDayCountPast32Bits = 24856.0;
// 2^63: the first interval whose whole seconds no longer fit 64 bits.
constexpr double firstSecondsPast64Bits = 9223372036854775808.0;

struct Counts {
    std::int64_t days = 0;
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
};

// The countdown's own arithmetic: double divisions, truncation toward zero, products in 32 bits.
// Exact while the day count is at most 24,855 (intervals below 2,147,558,400 s).
Counts countWithin32Bits(double interval, bool withMinutes) {
    Counts counts;
    const auto dayCount = static_cast<std::int32_t>(interval / secondsPerDay);
    const double dayRemainder = interval - static_cast<double>(dayCount * secondsPerDay);
    counts.days = dayCount;
    counts.hours = static_cast<std::int32_t>(dayRemainder / secondsPerHour);
    if (withMinutes) {
        const double hourRemainder =
            dayRemainder - static_cast<double>(counts.hours * secondsPerHour);
        counts.minutes = static_cast<std::int32_t>(hourRemainder / secondsPerMinute);
    }
    return counts;
}

// Longer intervals (68 years and more) would overflow the 32-bit products, so they are counted
// exactly in whole seconds held in 64 bits: the true whole days and the true remainders. An
// interval too long even for that (2^63 s, some 292 billion years; +inf) counts as the longest
// one that fits.
Counts countInWholeSeconds(double interval) {
    const std::int64_t seconds = interval < firstSecondsPast64Bits
                                     ? static_cast<std::int64_t>(interval)
                                     : std::numeric_limits<std::int64_t>::max();
    return {seconds / secondsPerDay,
            static_cast<std::int32_t>(seconds % secondsPerDay / secondsPerHour),
            static_cast<std::int32_t>(seconds % secondsPerHour / secondsPerMinute)};
}

// The counts of an interval that has not gone below zero. A NaN interval, which no real instant
// gives, shows zeros.
Counts countRemaining(double interval, bool withMinutes) {
    if (std::isnan(interval))
        return {};
    if (interval / secondsPerDay < firstDayCountPast32Bits)
        return countWithin32Bits(interval, withMinutes);
    return countInWholeSeconds(interval);
}

std::string daysText(std::int64_t days) {
    if (days <= std::numeric_limits<std::int32_t>::max())
        return platform::stringWithFormat("%03d", static_cast<std::int32_t>(days));
    return platform::stringWithFormat("%03lld", static_cast<long long>(days));
}

// What screen readers read beside the digits: each written field's quantity in words and the
// window's summary. Set after the fields, and only what changed is sent on.
void describeForAssistiveTools(const AppDelegate& delegate, const EditionProfile& profile,
                               bool begun, const Counts& counts) {
    if (const auto field = delegate.days())
        field->setAccessibilityLabel(dayCountText(counts.days));
    if (const auto field = delegate.hours())
        field->setAccessibilityLabel(hourCountText(counts.hours));
    std::optional<std::int32_t> minutes;
    if (profile.updatesMinutes) {
        minutes = counts.minutes;
        if (const auto field = delegate.minutes())
            field->setAccessibilityLabel(minuteCountText(counts.minutes));
    }
    const std::string event = eventName(profile);
    if (const auto clockWindow = delegate.window())
        clockWindow->setAccessibilityDescription(
            begun ? eventBegunText(event)
                  : timeLeftText(event, counts.days, counts.hours, minutes));
}

// A confirmation carries its message alone; a failure adds the reason below it.
void showNotice(std::string message, std::string reason = {}) {
    platform::Alert alert;
    alert.setMessageText(std::move(message));
    if (!reason.empty())
        alert.setInformativeText(std::move(reason));
    alert.addButtonWithTitle("OK");
    alert.runModal();
}

// Without a window the size is zero.
platform::Size frameSize(const std::shared_ptr<platform::Window>& window) {
    return window ? window->frame().size : platform::Size{};
}

} // namespace

AppDelegate::AppDelegate(const EditionProfile& profile, double tickPeriod)
    : profile_(profile), tickPeriod_(tickPeriod) {}

// Members go in reverse order of declaration: minutes, hours, days, then the event instant; the
// window reference releases nothing.
AppDelegate::~AppDelegate() = default;

std::shared_ptr<platform::Window> AppDelegate::window() const {
    return window_.lock();
}

void AppDelegate::setWindow(std::weak_ptr<platform::Window> window) {
    window_ = std::move(window);
    described_.reset();
}

// The owning setters swap with their by-value parameter: the new object is held before the old
// one is given up (when the parameter goes), so setting the object already held is safe.
std::shared_ptr<const platform::Date> AppDelegate::eventDate() const {
    return eventDate_;
}

void AppDelegate::setEventDate(std::shared_ptr<const platform::Date> eventDate) {
    eventDate_.swap(eventDate);
}

std::shared_ptr<platform::TextField> AppDelegate::days() const {
    return days_;
}

void AppDelegate::setDays(std::shared_ptr<platform::TextField> days) {
    days_.swap(days);
    described_.reset();
}

std::shared_ptr<platform::TextField> AppDelegate::hours() const {
    return hours_;
}

void AppDelegate::setHours(std::shared_ptr<platform::TextField> hours) {
    hours_.swap(hours);
    described_.reset();
}

std::shared_ptr<platform::TextField> AppDelegate::minutes() const {
    return minutes_;
}

void AppDelegate::setMinutes(std::shared_ptr<platform::TextField> minutes) {
    minutes_.swap(minutes);
    described_.reset();
}

bool AppDelegate::notified() const {
    return notified_;
}

void AppDelegate::setNotified(bool notified) {
    notified_ = notified;
}

void AppDelegate::applicationDidFinishLaunching(const platform::Notification& /*notification*/) {
    const platform::Size size = frameSize(window());
    if (const auto clockWindow = window())
        clockWindow->setMinSize(size);
    if (const auto clockWindow = window())
        clockWindow->setMaxSize(size);
    if (const auto clockWindow = window())
        clockWindow->setMovableByWindowBackground(true);
    setNotified(false);
    setEventDate(platform::Date::dateWithString(profile_.eventDateText));
    platform::Timer::scheduledTimerWithTimeInterval(
        tickPeriod_,
        [target = std::weak_ptr<AppDelegate* const>(tickTarget_)] {
            if (const auto delegate = target.lock())
                (*delegate)->updateLoop();
        },
        true);
    updateLoop();
    if (platform::Application* application = platform::Application::shared())
        application->activateIgnoringOtherApps(true);
    if (const auto clockWindow = window())
        clockWindow->makeKeyAndOrderFront(this);
    if (const auto clockWindow = window())
        clockWindow->setOrderedIndex(0);
}

void AppDelegate::updateLoop() {
    const auto date = eventDate();
    const double interval = date ? date->timeIntervalSinceNow() : 0.0;
    platform::log("interval: %f", interval);

    Counts counts;
    if (interval < 0.0)
        eventBegan();
    else
        counts = countRemaining(interval, profile_.updatesMinutes);

    if (const auto field = days())
        field->setStringValue(daysText(counts.days));
    if (const auto field = hours())
        field->setStringValue(platform::stringWithFormat("%02d", counts.hours));
    if (profile_.updatesMinutes)
        if (const auto field = minutes())
            field->setStringValue(platform::stringWithFormat("%02d", counts.minutes));
    const Described described{interval < 0.0, counts.days, counts.hours, counts.minutes};
    if (described_ != described) {
        describeForAssistiveTools(*this, profile_, described.begun, counts);
        described_ = described;
    }
}

void AppDelegate::eventBegan() {
    if (notified())
        return;
    showNotice(std::string(profile_.noticeText));
    // Only once it is dismissed: while it is open no tick runs, so no second notice can start.
    setNotified(true);
}

void AppDelegate::runAtStartup(const platform::Object* /*sender*/) {
    const platform::SharedFileListError error = addAppAsLoginItem();
    if (error.reason == platform::SharedFileListError::Reason::none)
        showNotice("Clock will now run at startup");
    else
        showNotice("Clock could not be set to run at startup.", loginitems::reasonInWords(error));
}

void AppDelegate::dontRunAtStartup(const platform::Object* /*sender*/) {
    const platform::SharedFileListError error = deleteAppFromLoginItem();
    if (error.reason == platform::SharedFileListError::Reason::none)
        showNotice("Clock will no longer run at startup");
    else
        showNotice("Clock could not be stopped from running at startup.",
                   loginitems::reasonInWords(error));
}

platform::SharedFileListError AppDelegate::addAppAsLoginItem() {
    return loginitems::addAppAsLoginItem();
}

platform::SharedFileListError AppDelegate::deleteAppFromLoginItem() {
    return loginitems::deleteAppFromLoginItem();
}

platform::ClassBuilder<AppDelegate> AppDelegate::describe(const EditionProfile& profile) {
    platform::ClassBuilder<AppDelegate> builder;
    builder.creator([profile] { return std::make_unique<AppDelegate>(profile); })
        .outlet("window", &AppDelegate::setWindow)
        .outlet("days", &AppDelegate::setDays)
        .outlet("hours", &AppDelegate::setHours)
        .outlet("minutes", &AppDelegate::setMinutes)
        .action("runAtStartup", &AppDelegate::runAtStartup)
        .action("dontRunAtStartup", &AppDelegate::dontRunAtStartup);
    return builder;
}

} // namespace orvanta
