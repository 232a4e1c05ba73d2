#!/usr/bin/env bash
# A log whose reader has gone (`orvanta-clock-2016 2>&1 | head -n1`, a journal restarted) loses the
# lines written after, not the clock: it goes on ticking and showing the time left.
# Usage: closed-log.sh PROGRAM
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1
test_require python3
# Xvfb keeps its screen in a file there, which the window's picture is read from.
e2e_open_desktop "$program" -fbdir "$e2e_tmp"

# Three days, ten hours and 14 s before the event: the tick after the one at launch shows 09 hours
# (and 59 minutes), digits whose ink begins further left than that of "10".
hours_boundary=$((3 * 86400 + 10 * 3600))
mkfifo "$e2e_tmp/log"
head -n1 <"$e2e_tmp/log" >"$e2e_tmp/first-line" &
reader=$!
e2e_pids+=("$reader")
e2e_stderr=$e2e_tmp/log e2e_launch "$program" "$(e2e_time_from_event $((-hours_boundary - 14)))"
e2e_wait_until 30 e2e_ended "$reader" || test_fail "the log's reader did not get a line"
line=$(cat "$e2e_tmp/first-line")
e2e_check_log_line "$line" "$edition_name" "$e2e_pid"
e2e_is "$(e2e_interval_of "$line") > $hours_boundary" ||
    test_fail "the first tick came too late to see the next one change the digits: $line"

window=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "no window appeared"
xdotool mousemove 0 0
read -r left top width height < <(xwininfo -id "$window" | awk '
    /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print x, y, w, h }')
# The window's digits as fields of ink, "LEFT WIDTH" each: only other digits change them, not a
# repaint for the focus.
ink() {
    python3 "$(dirname "$0")/window-ink.py" "$e2e_tmp/Xvfb_screen0" "$left" "$top" "$width" \
        "$height" 12 | paste -s -d ' '
}
digits_shown() { [ "$(ink | wc -w)" -ge 4 ]; }
e2e_wait_until 10 digits_shown || test_fail "the window shows no digits"
shown=$(ink)
digits_changed() { [ "$(ink)" != "$shown" ]; }
# The next tick is due 15 s after the first.
e2e_wait_until 30 digits_changed || test_fail "the window's digits did not change at the next tick"
test_note "the digits' ink went from $shown to $(ink)"
e2e_running "$e2e_pid" || test_fail "the clock ended when its log could not be written"
e2e_window_viewable "$window" && digits_shown || test_fail "the clock no longer shows its window"
echo "PASS"
