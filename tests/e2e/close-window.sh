#!/usr/bin/env bash
# Closing the clock window: with a system tray (one that starts only after the program, as panels
# often do: an X11 tray, or with "sni" a StatusNotifierItem host on the session bus) the program
# keeps running behind its tray icon; without one nothing would be left to quit it, so it ends.
# With "bus" the program runs on a session bus of its own, where it watches for a tray there.
# Usage: close-window.sh PROGRAM tray|sni|no-tray [bus]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1 mode=$2
e2e_open_desktop "$program"
if [ "${3:-}" = bus ] || [ "$mode" = sni ]; then
    e2e_start_bus
fi

e2e_launch "$program" "$(e2e_time_from_event -86400)"
window=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "no window appeared"

case "$mode" in
tray)
    test_require trayer
    sleep 2 # the tray starts well after the program
    trayer --edge top --align right --widthtype request --height 24 >"$e2e_tmp/trayer.log" 2>&1 &
    tray_pid=$!
    e2e_pids+=("$tray_pid")
    e2e_wait_until 20 e2e_icon_docked || test_fail "no icon docked in the tray that started late"
    e2e_close_window "$window"
    e2e_wait_until 10 e2e_window_gone "$window" || test_fail "the window did not close"
    sleep 2
    e2e_running "$e2e_pid" || test_fail "the program ended although a tray icon could reach it"
    e2e_icon_docked || test_fail "the tray icon went away"
    ;;
sni)
    sleep 2 # the tray host starts well after the program
    /usr/bin/python3 "$(dirname "$0")/../accessibility/sni-watcher.py" >"$e2e_tmp/watcher.log" 2>&1 &
    e2e_pids+=($!)
    e2e_wait_until 20 grep -q '^registered ' "$e2e_tmp/watcher.log" ||
        test_fail "the tray icon did not register with the tray host that started late: $(cat "$e2e_tmp/watcher.log")"
    e2e_close_window "$window"
    e2e_wait_until 10 e2e_window_gone "$window" || test_fail "the window did not close"
    sleep 2
    e2e_running "$e2e_pid" || test_fail "the program ended although a tray icon could reach it"
    ;;
no-tray)
    e2e_close_window "$window"
    e2e_wait_until 10 e2e_ended "$e2e_pid" || test_fail "the program kept running without a tray"
    status=0
    wait "$e2e_pid" || status=$?
    [ "$status" -eq 0 ] || test_fail "exit status $status after closing the window"
    ;;
*) test_fail "usage: $0 PROGRAM tray|sni|no-tray [bus]" ;;
esac
echo "PASS"
