#!/usr/bin/env bash
# Started while another program's window has the focus, the clock takes it: its window is the
# focused one once it is shown (after the event, once its notice is dismissed), in front.
# Usage: launch-focus.sh PROGRAM before-event|after-event
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1 when=$2
e2e_open_desktop "$program"
test_require xmessage

# The other program: an Xt window that sets no _NET_WM_PID, found by its title.
xmessage -name orvanta-other -title orvanta-other -geometry +500+400 "another program" &
e2e_pids+=($!)
e2e_wait_until 20 sh -c 'xdotool search --onlyvisible --name "^orvanta-other$" | grep -q .' ||
    test_fail "the other program's window did not appear"
other=$(xdotool search --onlyvisible --name '^orvanta-other$' | head -n1)
timeout 5 xdotool windowactivate --sync "$other" >/dev/null 2>&1 || true
e2e_wait_until 5 e2e_has_focus "$other" || test_fail "the other program's window did not take the focus"

case "$when" in
before-event) e2e_launch "$program" "$(e2e_time_from_event -194400)" ;;
after-event) e2e_launch "$program" "$(e2e_time_from_event 86400)" ;;
*) test_fail "unknown case $when" ;;
esac
first=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "no window appeared"
if [ "$when" = after-event ]; then
    [ "$(e2e_window_kind "$first")" = dialog ] || test_fail "the first window is not the notice"
    e2e_wait_until 10 e2e_has_focus "$first" || test_fail "the notice did not take the focus"
    xdotool key --clearmodifiers Return
fi
clock_window() {
    local window
    for window in $(e2e_visible_windows "$e2e_pid"); do
        [ "$(e2e_window_kind "$window")" = normal ] && echo "$window"
    done
}
clock_window_shown() { [ -n "$(clock_window)" ]; }
e2e_wait_until 10 clock_window_shown || test_fail "the clock window did not appear"
window=$(clock_window | head -n1)
e2e_wait_until 10 e2e_has_focus "$window" ||
    test_fail "the clock window did not take the focus from the other program ($(xdotool getwindowfocus) has it)"
echo "PASS"
