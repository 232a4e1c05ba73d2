#pragma once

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

// The current time in seconds since 1970, from the system clock unless a test has set it.
double currentTimeSince1970();

// Test seam: while an instance lives, currentTimeSince1970() returns what it is given.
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
    friend double currentTimeSince1970();
};

} // namespace platform
