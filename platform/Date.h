#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace platform {

// An absolute instant, independent of the machine's time zone.
class Date {
public:
    explicit Date(double secondsSince1970) : secondsSince1970_(secondsSince1970) {}

    // Reads exactly "YYYY-MM-DD hh:mm:ss +hhmm" (a real Gregorian calendar date, 24-hour clock,
    // offset ahead of UTC with a sign of + or -, at most 14 hours either way); anything else gives
    // no instant.
    static std::shared_ptr<const Date> dateWithString(std::string_view text);

    double timeIntervalSince1970() const { return secondsSince1970_; }
    // Signed seconds from now until this instant, with the fraction; negative once it is past.
    double timeIntervalSinceNow() const;

private:
    double secondsSince1970_;
};

// A reading of the system clock as the kernel gives it: whole seconds since 1970, rounded down,
// and the nanoseconds past them. It holds any date the clock can, where one 64-bit count of
// nanoseconds ends in April 2262.
struct ClockReading {
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0; // 0 to 999,999,999, after the seconds even before 1970
};

// The system clock now.
ClockReading currentTime();

// Test seam: while an instance lives, Date::timeIntervalSinceNow() counts from the time it is
// given, in place of the system clock.
class ScopedNowOverride {
public:
    explicit ScopedNowOverride(double secondsSince1970);
    ~ScopedNowOverride();
    ScopedNowOverride(const ScopedNowOverride&) = delete;
    ScopedNowOverride& operator=(const ScopedNowOverride&) = delete;
    void set(double secondsSince1970);

private:
    const ScopedNowOverride* previous_;
    double now_;
    friend class Date;
};

} // namespace platform
