/*
 * Turns a fixed-width date text into seconds since 1970 in UTC and measures how far that moment
 * lies from now. Parsing checks the shape first, then the digits, then the calendar and ranges,
 * and a failure at any stage gives a null pointer. Now is the real-time clock unless a
 * ScopedNowOverride is alive; overrides form a stack linked through previous_, so they must end in
 * the reverse order of their creation.
 */
#include "platform/Date.h"

#include <cassert>
#include <chrono>
#include <ctime>
#include <optional>

namespace platform {
namespace {

// The text is fixed-width ASCII: "YYYY-MM-DD hh:mm:ss +hhmm".
constexpr std::string_view dateTemplate = "0000-00-00 00:00:00 +0000";

// Offsets beyond those any place on Earth uses (UTC-12 to UTC+14) name no real local time.
constexpr int largestOffsetMinutes = 14 * 60;

// Does no bounds check: the caller must know that the whole range lies inside the text. Signs and
// spaces are refused like any other non-digit.
std::optional<int> digitsAt(std::string_view text, std::size_t position, std::size_t count) {
    int value = 0;
    for (std::size_t index = position; index < position + count; ++index) {
        const char digit = text[index];
        if (digit < '0' || digit > '9')
            return std::nullopt;
        value = value * 10 + (digit - '0');
    }
    return value;
}

// Needs a text at least as long as the template, so the size is compared first. Digit and sign
// positions are skipped here and left to digitsAt and offsetSignAt.
bool separatorsMatch(std::string_view text) {
    for (std::size_t index = 0; index < dateTemplate.size(); ++index) {
        const char expected = dateTemplate[index];
        if (expected == '0' || expected == '+')
            continue;
        if (text[index] != expected)
            return false;
    }
    return true;
}

std::optional<int> offsetSignAt(std::string_view text, std::size_t position) {
    switch (text[position]) {
    case '+':
        return 1;
    case '-':
        return -1;
    default:
        return std::nullopt;
    }
}

constexpr double nanosecondsPerSecond = 1e9;

// Returns a reference to the pointer itself, so that the constructor and destructor of an override
// can replace it.
const ScopedNowOverride*& innermostOverride() {
    static const ScopedNowOverride* innermost = nullptr;
    return innermost;
}

} // namespace

std::shared_ptr<const Date> Date::dateWithString(std::string_view text) {
    if (text.size() != dateTemplate.size() || !separatorsMatch(text))
        return nullptr;
    const auto year = digitsAt(text, 0, 4);
    const auto month = digitsAt(text, 5, 2);
    const auto day = digitsAt(text, 8, 2);
    const auto hour = digitsAt(text, 11, 2);
    const auto minute = digitsAt(text, 14, 2);
    const auto second = digitsAt(text, 17, 2);
    const auto sign = offsetSignAt(text, 20);
    const auto offsetHours = digitsAt(text, 21, 2);
    const auto offsetMinutes = digitsAt(text, 23, 2);
    if (!year || !month || !day || !hour || !minute || !second || !sign || !offsetHours ||
        !offsetMinutes)
        return nullptr;

    // The proleptic Gregorian calendar of <chrono> checks the day against the month and the leap
    // rule, and counts days without consulting the machine's time zone.
    const std::chrono::year_month_day date{std::chrono::year{*year},
                                           std::chrono::month{static_cast<unsigned>(*month)},
                                           std::chrono::day{static_cast<unsigned>(*day)}};
    // A leap second, written as 60, is refused too.
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59 || *offsetMinutes > 59)
        return nullptr;
    const int offset = *offsetHours * 60 + *offsetMinutes;
    // The sign is not applied yet, so the bound holds both ways: 14:00 gives 840 and passes, 14:01
    // gives 841 and fails.
    if (offset > largestOffsetMinutes)
        return nullptr;

    const auto localTime = std::chrono::sys_days{date} + std::chrono::hours{*hour} +
                           std::chrono::minutes{*minute} + std::chrono::seconds{*second};
    // Local time is UTC plus the offset, hence the subtraction: "1970-01-01 01:00:00 +0100" is
    // 3600 s less 60 min, which gives 0.
    const auto utc = localTime - std::chrono::minutes{*sign * offset};
    return std::make_shared<const Date>(static_cast<double>(utc.time_since_epoch().count()));
}

// Positive for a date still to come, negative for one that has passed.
double Date::timeIntervalSinceNow() const {
    if (const ScopedNowOverride* now = innermostOverride())
        return secondsSince1970_ - now->now_;
    const ClockReading now = currentTime();
    // Whole seconds first, which a double holds exactly for any date, then the fraction.
    return (secondsSince1970_ - static_cast<double>(now.seconds)) -
           static_cast<double>(now.nanoseconds) / nanosecondsPerSecond;
}

// Reads the real clock even while an override is alive, so log timestamps stay true.
ClockReading currentTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return {static_cast<std::int64_t>(now.tv_sec), static_cast<std::int32_t>(now.tv_nsec)};
}

ScopedNowOverride::ScopedNowOverride(double secondsSince1970)
    : previous_(innermostOverride()), now_(secondsSince1970) {
    innermostOverride() = this;
}

ScopedNowOverride::~ScopedNowOverride() {
    // Overrides nest like the scopes that hold them.
    assert(innermostOverride() == this);
    innermostOverride() = previous_;
}

// While a nested override is alive, the new value shows only after that one ends.
void ScopedNowOverride::set(double secondsSince1970) {
    now_ = secondsSince1970;
}

} // namespace platform
