#!/usr/bin/env bash
# At a date far from today, the clock's first log line has the right time stamp, with its
# milliseconds counted on from the second before, and the right interval; once the event has
# begun the notice comes. Dates before 1970 and past the ends of 32-bit seconds and of 64-bit
# nanoseconds.
# Usage: clock-date.sh PROGRAM "YYYY-MM-DD hh:mm:ss" (UTC)
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1 start=$2
e2e_open_desktop "$program"
start_ms=$(($(date -u -d "$start" +%s) * 1000))

e2e_launch "$program" "$start"
e2e_wait_until 30 e2e_has_interval_lines 1 || test_fail "no interval line within 30 s"
line=$(e2e_interval_lines | head -n1)
test_note "$line"
e2e_check_log_line "$line" "$edition_name" "$e2e_pid"
stamp_ms=$(e2e_timestamp_ms "$line")
e2e_is "$stamp_ms >= $start_ms && $stamp_ms < $start_ms + 30000" ||
    test_fail "the time stamp is not within 30 s after $start"
# The interval is read just before the line is stamped.
interval=$(e2e_interval_of "$line")
e2e_is "($event_unix * 1000 - $stamp_ms) / 1000 - $interval < 0.5" &&
    e2e_is "$interval - ($event_unix * 1000 - $stamp_ms) / 1000 < 0.5" ||
    test_fail "interval $interval does not match the time stamp"

window=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "no window appeared"
if [ "$start_ms" -lt "$((event_unix * 1000))" ]; then
    [ "$(e2e_window_kind "$window")" = normal ] || test_fail "the first window is not the clock window"
else
    [ "$(e2e_window_kind "$window")" = dialog ] || test_fail "no event-begun notice"
fi
echo "PASS"
