#!/usr/bin/env bash
# Started before the event, the clock shows one fixed-size window and no notice, gives it its
# icon, logs the time left at launch and again on the timer's first tick 15 s later, and a resize
# request changes nothing. With PRELOAD, a library that refuses the program's own threads (as a
# process limit would), the same holds on a session bus, and no child of the clock's start is
# left unreaped.
# Usage: launch-before-event.sh PROGRAM [PRELOAD]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1 preload=${2:-}
e2e_open_desktop "$program"
if [ -n "$preload" ]; then
    e2e_start_bus
    export LD_PRELOAD=$preload
fi

# The sizes of the pictures the window hands the window manager as its icon.
icon_sizes() {
    xprop -id "$1" _NET_WM_ICON 2>/dev/null | grep -o 'Icon ([0-9]*' | grep -o '[0-9]*$' |
        paste -s -d ' '
}
has_icon_sizes() { [ "$(icon_sizes "$1")" = "$2" ]; }

lead=194400 # two days and six hours before the event
e2e_launch "$program" "$(e2e_time_from_event -$lead)"
window=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "no window appeared"
[ "$(e2e_window_kind "$window")" = normal ] || test_fail "the first window is not the clock window"
unset LD_PRELOAD
if ps -o stat= --ppid "$e2e_pid" | grep -q Z; then
    test_fail "the clock left a child of its start unreaped"
fi

read -r width height <<<"$(e2e_window_size "$window")"
read -r min_width min_height max_width max_height <<<"$(e2e_size_hints "$window")"
test_note "window $width x $height, hints min $min_width x $min_height max $max_width x $max_height"
[ "$min_width $min_height" = "$width $height" ] || test_fail "minimum size is not the window's size"
[ "$max_width $max_height" = "$width $height" ] || test_fail "maximum size is not the window's size"

# The icon follows once the window is on screen.
e2e_wait_until 5 has_icon_sizes "$window" "16 24 32 48 64" ||
    test_fail "the window's icon has pictures of sizes '$(icon_sizes "$window")'"

for request in "$((width * 2)) $((height * 2))" "$((width / 2)) $((height / 2))"; do
    xdotool windowsize "$window" $request
    sleep 1
    [ "$(e2e_window_size "$window")" = "$width $height" ] || test_fail "resizing to $request changed the size"
done

e2e_wait_until 5 e2e_has_interval_lines 1 || test_fail "no interval line at launch"
first=$(e2e_interval_lines | head -n1)
e2e_check_log_line "$first" "$edition_name" "$e2e_pid"
first_interval=$(e2e_interval_of "$first")
e2e_is "$first_interval > $lead - 60 && $first_interval <= $lead" ||
    test_fail "interval at launch is $first_interval, expected just under $lead"

e2e_wait_until 25 e2e_has_interval_lines 2 || test_fail "no second tick within 25 s"
second=$(e2e_interval_lines | sed -n 2p)
e2e_check_log_line "$second" "$edition_name" "$e2e_pid"
gap_ms=$(($(e2e_timestamp_ms "$second") - $(e2e_timestamp_ms "$first")))
test_note "second tick ${gap_ms} ms after the first"
e2e_is "$gap_ms >= 14500 && $gap_ms <= 16500" || test_fail "second tick came $gap_ms ms after the first"
second_interval=$(e2e_interval_of "$second")
e2e_is "$first_interval - $second_interval > 14 && $first_interval - $second_interval < 17" ||
    test_fail "interval went from $first_interval to $second_interval in one tick"

[ "$(e2e_visible_windows "$e2e_pid" | wc -l)" -eq 1 ] || test_fail "a second window (a notice?) appeared"
[ "$(e2e_interval_line_count)" -eq 2 ] || test_fail "more than two ticks in the first 15 s"
echo "PASS"
