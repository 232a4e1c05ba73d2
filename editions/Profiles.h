/*
 * Holds the constant data that sets the two editions apart; a program passes its profile to
 * EditionClasses, which hands it to AppDelegate::describe.
 */
#pragma once

#include "clock/EditionProfile.h"

namespace orvanta {

// 08:00 at -0800 is 16:00 UTC; 29 February is a real date only because 2016 is a leap year.
inline constexpr EditionProfile edition2016Profile{
    "2016-02-29 08:00:00 -0800",
    "Thank you for using the Orvanta 2016 Countdown Clock!\r\n\r\nThe event has begun.\r\n\r\n"
    "You can uninstall this calculator by deleting it from your Applications folder.",
    false,
};

// 08:00 at -0400 is 12:00 UTC, and this edition alone sets updatesMinutes.
inline constexpr EditionProfile edition2015Profile{
    "2015-04-27 08:00:00 -0400",
    "Thank you for using the Orvanta 2015 Countdown Clock!\r\n\r\nThe event has begun.\r\n\r\n"
    "You can uninstall this calculator by deleting it from your Applications folder.",
    true,
};

} // namespace orvanta
