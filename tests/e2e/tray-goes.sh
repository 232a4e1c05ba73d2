#!/usr/bin/env bash
# The tray ends while the clock's window is closed to it (a panel that crashes or restarts): the
# window comes back, since nothing else would be left to reach the clock from; a tray that comes
# again gets the icon again, and the window closes to it once more. "tray": an X11 tray, without a
# session bus or with "bus" on a bus of its own; "sni": a StatusNotifierItem host on the bus.
# Usage: tray-goes.sh PROGRAM tray|sni [bus]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1 mode=$2
case "$mode" in
tray) test_require trayer ;;
sni) ;;
*) test_fail "usage: $0 PROGRAM tray|sni [bus]" ;;
esac
e2e_open_desktop "$program"
if [ "${3:-}" = bus ] || [ "$mode" = sni ]; then
    e2e_start_bus
fi

# Starts the tray anew and sets tray_pid. The host's log is emptied here, not by the background
# job: a look before that job runs would find the last host's "registered".
start_tray() {
    if [ "$mode" = tray ]; then
        trayer --edge top --align right --widthtype request --height 24 >"$e2e_tmp/trayer.log" 2>&1 &
    else
        : >"$e2e_tmp/watcher.log"
        /usr/bin/python3 "$(dirname "$0")/../accessibility/sni-watcher.py" >>"$e2e_tmp/watcher.log" 2>&1 &
    fi
    tray_pid=$!
    e2e_pids+=("$tray_pid")
}

icon_in_tray() {
    if [ "$mode" = tray ]; then
        e2e_icon_docked
    else
        grep -q '^registered ' "$e2e_tmp/watcher.log"
    fi
}

# The clock's window among the program's visible ones: the one the window manager manages, which
# the tray icon's and the menus' windows bypass. Hiding the window may give it a new id.
clock_window() {
    local id
    for id in $(e2e_visible_windows "$e2e_pid"); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: no' && echo "$id" && return 0
    done
    return 1
}

# close_to_tray WHAT: closes the window, which must leave the program running behind its icon.
close_to_tray() {
    e2e_wait_until 20 clock_window >/dev/null || test_fail "no window to close $1"
    window=$(clock_window)
    e2e_close_window "$window"
    e2e_wait_until 10 e2e_window_gone "$window" || test_fail "the window did not close $1"
    ! e2e_wait_until 2 e2e_ended "$e2e_pid" || test_fail "the program ended on closing $1"
}

start_tray
e2e_launch "$program" "$(e2e_time_from_event -86400)"
e2e_wait_until 30 clock_window >/dev/null || test_fail "no window appeared"
e2e_wait_until 30 icon_in_tray || test_fail "no icon came to the tray"
close_to_tray "to the tray"

e2e_stop "$tray_pid"
e2e_wait_until 20 clock_window >/dev/null || test_fail "the window did not come back when the tray ended"
e2e_running "$e2e_pid" || test_fail "the program ended with the tray"

start_tray
e2e_wait_until 30 icon_in_tray || test_fail "the icon did not come to the tray that started again"
close_to_tray "to the tray that started again"
echo "PASS"
