#pragma once

#include "platform/Application.h"

#include <string_view>

namespace orvanta {

// The icon theme's clocks, for a build that carries no icon of its own.
inline constexpr std::string_view clockIconThemeNames[] = {"clock", "appointment-soon",
                                                           "appointment-soon-symbolic"};

// A clock face with its hands at three o'clock, where the theme has none of those.
inline constexpr platform::DrawnIcon::Stroke clockHands[] = {
    {{32.0, 32.0}, {32.0, 50.0}},
    {{32.0, 32.0}, {46.0, 32.0}},
};

// The program as the desktop shows it beside its window; the same in both editions.
inline constexpr platform::ApplicationDescription clockApplication{
    "orvanta-clock",
    "Show Clock",
    clockIconThemeNames,
    {64.0, 5.0, {{4.0, 4.0}, {56.0, 56.0}}, clockHands},
    "Clock asks to start when you log in, as you chose with Run at Startup.",
};

} // namespace orvanta
