#!/usr/bin/env bash
# In a user's locale that writes a decimal comma, the log line still reads "interval: %f" with
# a decimal point, behind its usual time stamp.
# Usage: log-locale.sh PROGRAM LOCALE_FOLDER LOCALE  (the folder holds the compiled LOCALE)
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1 folder=$2 locale=$3
e2e_open_desktop "$program"
if [ "$(LOCPATH=$folder LC_ALL=$locale locale decimal_point 2>/dev/null)" != , ]; then
    test_skip "the locale $locale is not built (Debian's locales package has its sources)"
fi

# As a session sets it: LANG alone.
lead=864000
LC_ALL='' LANG=$locale LOCPATH=$folder e2e_launch "$program" "$(e2e_time_from_event -$lead)"
e2e_wait_until 30 e2e_has_interval_lines 1 || test_fail "no interval line within 30 s"
line=$(e2e_interval_lines | head -n1)
test_note "$line"
e2e_check_log_line "$line" "$edition_name" "$e2e_pid"
interval=$(e2e_interval_of "$line")
e2e_is "$interval > $lead - 60 && $interval <= $lead" || test_fail "interval is $interval, expected just under $lead"
echo "PASS"
