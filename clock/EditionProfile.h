#pragma once

#include <string_view>

namespace orvanta {

// Everything that differs between the two programs, fixed when each is built.
struct EditionProfile {
    std::string_view eventDateText;
    std::string_view noticeText;
    bool updatesMinutes;
};

} // namespace orvanta
