#!/usr/bin/env bash
# The clock as a native Wayland client, on weston's headless backend: it runs, its ticks are
# logged, and it prints nothing else, neither without a tray host nor with a StatusNotifierItem
# host, with which it registers its tray icon, also when the host comes after the clock; a second
# start brings the running clock forward and ends.
# Usage: wayland.sh PROGRAM
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"
source "$here/../support/editions.sh"
program=$1
e2e_edition "$program"
e2e_isolate_environment
e2e_start_bus

e2e_start_weston
export QT_QPA_PLATFORM=wayland

# Lines on standard error other than the ticks' log lines: Qt's warnings among them.
other_lines() { grep -v ' interval: ' "$e2e_tmp/stderr.log" || true; }

# run_two_ticks: launches the program before the event and waits for the timer's first tick.
run_two_ticks() {
    e2e_launch "$program" "$(e2e_time_from_event -864000)"
    e2e_wait_until 30 e2e_has_interval_lines 2 || test_fail "no second tick within 30 s"
    e2e_running "$e2e_pid" || test_fail "the program ended"
    local line
    line=$(e2e_interval_lines | head -n1)
    e2e_check_log_line "$line" "$edition_name" "$e2e_pid"
    [ -z "$(other_lines)" ] || test_fail "the program printed more than its ticks"
}

registrations() { grep -c '^registered ' "$e2e_tmp/watcher.log" || true; }

registered_twice() { [ "$(registrations)" -ge 2 ]; }

run_two_ticks
e2e_stop "$e2e_pid"

# The tray host comes 2 s after the clock, as a panel may at login.
e2e_launch "$program" "$(e2e_time_from_event -864000)"
sleep 2
/usr/bin/python3 "$here/sni-watcher.py" >"$e2e_tmp/watcher.log" 2>&1 &
e2e_pids+=($!)
e2e_wait_until 10 grep -q '^ready$' "$e2e_tmp/watcher.log" ||
    test_fail "the tray host did not start: $(cat "$e2e_tmp/watcher.log")"
e2e_wait_until 20 grep -q '^registered ' "$e2e_tmp/watcher.log" ||
    test_fail "the tray icon did not register with the tray host that came late"
[ -z "$(other_lines)" ] || test_fail "the program printed more than its ticks"
e2e_stop "$e2e_pid"

run_two_ticks
e2e_wait_until 20 registered_twice || test_fail "the tray icon did not register with the tray host"

# A second start hands over to the running clock and ends, and neither prints anything.
status=0
env XDG_ACTIVATION_TOKEN=orvanta-test-token timeout 20 "$program" >"$e2e_tmp/again.log" 2>&1 </dev/null ||
    status=$?
[ "$status" -eq 0 ] || test_fail "the second start ended with status $status: $(cat "$e2e_tmp/again.log")"
[ ! -s "$e2e_tmp/again.log" ] || test_fail "the second start printed: $(cat "$e2e_tmp/again.log")"
sleep 1
e2e_running "$e2e_pid" || test_fail "the running clock ended"
[ -z "$(other_lines)" ] || test_fail "the running clock printed more than its ticks: $(other_lines)"
echo "PASS"
