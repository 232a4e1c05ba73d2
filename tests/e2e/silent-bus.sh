#!/usr/bin/env bash
# A session bus that takes the connection and never answers (a hung or stopped dbus-daemon) keeps
# the window back only briefly: the clock says in one line that it runs without the bus, leaves the
# bus alone from then on, and shows its window and ticks. The bus is named by its path, found as
# the per-user socket in the runtime directory, or reached by an abstract name after an address
# that is not there.
# Usage: silent-bus.sh PROGRAM path|runtime-dir|abstract-after-missing
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1 case=$2
e2e_open_desktop "$program"
test_require python3

status=$e2e_tmp/bus-status
case "$case" in
path)
    socket=$e2e_tmp/silent-bus
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$socket"
    ;;
runtime-dir)
    # No address given: the per-user socket is where the bus is looked for.
    unset DBUS_SESSION_BUS_ADDRESS
    socket=$XDG_RUNTIME_DIR/bus
    ;;
abstract-after-missing)
    socket=@orvanta-silent-bus-$$-$RANDOM
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$e2e_tmp/no-bus-here;unix:abstract=${socket#@},guid=0123456789abcdef0123456789abcdef"
    ;;
*) test_fail "unknown case $case" ;;
esac
python3 "$(dirname "$0")/silent-bus.py" "$socket" "$status" >"$e2e_tmp/silent-bus.log" 2>&1 &
e2e_pids+=($!)
e2e_wait_until 10 test -s "$status" || test_fail "the silent bus did not start: $(cat "$e2e_tmp/silent-bus.log")"

e2e_launch "$program" "$(e2e_time_from_event -86400)"
e2e_wait_for_window "$e2e_pid" 30 >/dev/null || test_fail "no window appeared; the bus: $(cat "$status")"
e2e_wait_until 20 e2e_has_interval_lines 1 || test_fail "no interval line"
others=$(grep -v ' interval: ' "$e2e_tmp/stderr.log" || true)
test_note "standard error besides the ticks: $others"
[ "$(wc -l <<<"$others")" -eq 1 ] && grep -qi 'bus' <<<"$others" ||
    test_fail "standard error does not say in one line that the bus does not answer"
# The check's one connection, closed; nothing of Qt's came after it.
bus_left_alone() { [ "$(cat "$status")" = "open 0 total 1" ]; }
e2e_wait_until 10 bus_left_alone || test_fail "the clock did not leave the silent bus alone: $(cat "$status")"
e2e_running "$e2e_pid" || test_fail "the clock ended"
echo "PASS"
