#!/usr/bin/env bash
# A Wayland compositor started by hand, with no X display and no session type, as sway and weston
# often are: the clock runs on it, ticks and prints nothing else.
# Usage: wayland-alone.sh PROGRAM
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1
e2e_edition "$program"
e2e_isolate_environment
e2e_start_weston

e2e_launch "$program" "$(e2e_time_from_event -864000)"
e2e_wait_until 30 e2e_has_interval_lines 1 || test_fail "no interval line within 30 s"
e2e_check_log_line "$(e2e_interval_lines | head -n1)" "$edition_name" "$e2e_pid"
# Past the window's first frames, where a platform that cannot go on would have given up.
sleep 2
e2e_running "$e2e_pid" || test_fail "the program ended"
other_lines=$(grep -v ' interval: ' "$e2e_tmp/stderr.log" || true)
[ -z "$other_lines" ] || test_fail "the program printed more than its ticks"
echo "PASS"
