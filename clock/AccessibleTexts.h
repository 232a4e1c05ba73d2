#pragma once

#include "clock/EditionProfile.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvanta {

// Every text that assistive tools (screen readers) read from the clock, in one place so that a
// translation has one file to touch. The fields themselves show bare digits; these say what the
// digits mean.

// "Orvanta 2016": the event's name, with the year of the edition's event date.
std::string eventName(const EditionProfile& profile);

// A field's quantity in words: "1 day", "9 days", "1 hour", "0 hours", "15 minutes".
std::string dayCountText(std::int64_t days);
std::string hourCountText(std::int32_t hours);
std::string minuteCountText(std::int32_t minutes);

// The window's summary while counting down: "9 days 15 hours left until the Orvanta 2016 event",
// with the minutes after the hours where the edition shows them.
std::string timeLeftText(const std::string& event, std::int64_t days, std::int32_t hours,
                         std::optional<std::int32_t> minutes);

// The window's summary once the event has begun: "The Orvanta 2016 event has begun".
std::string eventBegunText(const std::string& event);

} // namespace orvanta
