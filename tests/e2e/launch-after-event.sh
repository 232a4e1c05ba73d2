#!/usr/bin/env bash
# Started after the event, the clock shows the event-begun notice, with the edition's text, before
# its window is mapped; Return dismisses it and only then does the clock window appear. With
# "tray-host" a StatusNotifier panel is there, and the tray's Show Clock, a left click on the icon
# and Run at Startup, sent over D-Bus meanwhile, bring the notice alone forward and start nothing.
# Usage: launch-after-event.sh PROGRAM [tray-host]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1 mode=${2:-}
e2e_open_desktop "$program"
e2e_start_session_bus
[ "$mode" != tray-host ] || e2e_start_tray_host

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

if [ "$mode" = tray-host ]; then
    e2e_wait_until 20 e2e_has_tray_item || test_fail "the tray icon did not register with the tray host"
    # Another program's window has the focus when the user turns to the tray.
    xmessage -name elsewhere elsewhere >/dev/null 2>&1 &
    e2e_pids+=($!)
    # xmessage names no process on its window, but its class.
    e2e_wait_until 10 xdotool search --onlyvisible --classname '^elsewhere$' >/dev/null ||
        test_fail "xmessage showed no window"
    elsewhere=$(xdotool search --onlyvisible --classname '^elsewhere$' | head -n1)
    for click in "Show Clock" "left click" "Run at Startup"; do
        xdotool windowactivate --sync "$elsewhere" >/dev/null 2>&1 || true
        e2e_wait_until 10 e2e_has_focus "$elsewhere" || test_fail "the other window did not get the focus"
        if [ "$click" = "left click" ]; then
            e2e_tray_menu activate || test_fail "the tray icon did not take the left click"
        else
            e2e_tray_menu choose "$click" || test_fail "the tray menu did not take $click"
        fi
        e2e_wait_until 10 e2e_has_focus "$notice" || test_fail "$click did not bring the notice forward"
        [ "$(e2e_visible_windows "$e2e_pid")" = "$notice" ] || test_fail "$click mapped a window beside the notice"
    done
    sleep 1
    [ "$(e2e_visible_windows "$e2e_pid")" = "$notice" ] || test_fail "a window came up beside the notice"
    [ ! -e "$HOME/.config/autostart" ] || test_fail "Run at Startup ran under the notice"
    e2e_notice_shows "$edition_notice" || test_fail "the notice changed: $(e2e_accessible_objects)"
fi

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
