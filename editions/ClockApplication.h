#pragma once

#include "platform/Application.h"

#include <string_view>

namespace orvanta {

// The program as the desktop shows it beside its window; the same in both editions.
inline constexpr platform::ApplicationDescription clockApplication{
    "orvanta-clock",
    "Show Clock",
    "Clock asks to start when you log in, as you chose with Run at Startup.",
};

} // namespace orvanta
