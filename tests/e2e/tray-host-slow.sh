#!/usr/bin/env bash
# A StatusNotifierItem host that keeps its property questions waiting GET_DELAY seconds, and with
# SIGNAL_EVERY also announces itself that often: the clock's icon still registers with it, the
# clock asks it one question at a time, and its window answers at once (its menu opens) while the
# host keeps announcing itself.
# Usage: tray-host-slow.sh PROGRAM GET_DELAY [SIGNAL_EVERY]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1 get_delay=$2 signal_every=${3:-}
e2e_open_desktop "$program"
e2e_start_bus

/usr/bin/python3 "$(dirname "$0")/../accessibility/sni-watcher.py" --get-delay "$get_delay" \
    ${signal_every:+--signal-every "$signal_every"} >"$e2e_tmp/watcher.log" 2>&1 &
e2e_pids+=($!)
e2e_wait_until 10 grep -q '^ready$' "$e2e_tmp/watcher.log" ||
    test_fail "the tray host did not start: $(cat "$e2e_tmp/watcher.log")"

e2e_launch "$program" "$(e2e_time_from_event -86400)"
window=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "no window appeared"
e2e_wait_until 60 grep -q '^registered ' "$e2e_tmp/watcher.log" ||
    test_fail "the tray icon did not register with the slow tray host"
e2e_running "$e2e_pid" || test_fail "the program ended"

source "$(dirname "$0")/menus.sh"
shown_windows=$(e2e_visible_windows "$e2e_pid" | wc -l)
open_menu
xdotool key Escape
! grep '^overlapping ' "$e2e_tmp/watcher.log" || test_fail "the clock asked again before its question was answered"
echo "PASS"
