/*
 * Turns counts and an event name into English phrases: the day, hour and minute functions share
 * one plural rule, timeLeftText joins their results into a sentence, and nothing is kept between
 * calls.
 */
#include "clock/AccessibleTexts.h"

#include <string_view>

namespace orvanta {
namespace {

// English plurals: one is singular, every other count (zero included) is plural.
std::string countText(std::int64_t count, std::string_view singular, std::string_view plural) {
    std::string text = std::to_string(count);
    text += ' ';
    text += count == 1 ? singular : plural;
    return text;
}

} // namespace

// The date text begins with the four-digit year.
std::string eventName(const EditionProfile& profile) {
    // substr clamps its length, so a shorter date text yields what it has instead of throwing.
    return "Orvanta " + std::string(profile.eventDateText.substr(0, 4));
}

std::string dayCountText(std::int64_t days) {
    return countText(days, "day", "days");
}

std::string hourCountText(std::int32_t hours) {
    return countText(hours, "hour", "hours");
}

std::string minuteCountText(std::int32_t minutes) {
    return countText(minutes, "minute", "minutes");
}

std::string timeLeftText(const std::string& event, std::int64_t days, std::int32_t hours,
                         std::optional<std::int32_t> minutes) {
    std::string text = dayCountText(days) + ' ' + hourCountText(hours);
    // Tests presence, not value: a held 0 still adds " 0 minutes", and only an empty optional
    // omits them.
    if (minutes)
        text += ' ' + minuteCountText(*minutes);
    return text + " left until the " + event + " event";
}

std::string eventBegunText(const std::string& event) {
    return "The " + event + " event has begun";
}

} // namespace orvanta
