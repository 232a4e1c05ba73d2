#!/usr/bin/env bash
# Started after the event, the clock shows the event-begun notice, with the edition's text, before
# its window is mapped; Return dismisses it and only then does the clock window appear.
# Usage: launch-after-event.sh PROGRAM
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1
e2e_open_desktop "$program"
e2e_start_session_bus

e2e_launch "$program" "$(e2e_time_from_event 86400)"
notice=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "no window appeared"
[ "$(e2e_window_kind "$notice")" = dialog ] || test_fail "the first window is not a notice"
sleep 1
[ "$(e2e_visible_windows "$e2e_pid")" = "$notice" ] || test_fail "another window is mapped beside the notice"

e2e_wait_until 5 e2e_has_interval_lines 1 || test_fail "no interval line before the notice"
line=$(e2e_interval_lines | head -n1)
e2e_check_log_line "$line" "$edition_name" "$e2e_pid"
interval=$(e2e_interval_of "$line")
e2e_is "$interval <= -86400 && $interval > -86460" || test_fail "interval is $interval, expected about -86400"

# The notice as a screen reader sees it: the edition's text and one button, "OK".
e2e_wait_until 10 e2e_notice_shows "$edition_notice" || {
    test_note "accessible objects:"
    e2e_accessible_objects >&2
    test_fail "the notice does not show exactly the edition's text and one OK button"
}

xdotool windowactivate --sync "$notice" >/dev/null 2>&1 || true
xdotool key --clearmodifiers Return
e2e_clock_window_shown() {
    local window
    window=$(e2e_visible_windows "$e2e_pid")
    [ -n "$window" ] && [ "$window" != "$notice" ] && [ "$(e2e_window_kind "$window")" = normal ]
}
e2e_wait_until 10 e2e_clock_window_shown || test_fail "Return did not lead from the notice to the clock window"
e2e_running "$e2e_pid" || test_fail "the program ended"
echo "PASS"
