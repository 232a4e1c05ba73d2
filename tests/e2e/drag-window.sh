#!/usr/bin/env bash
# Pressing the primary button over the clock's digits and dragging moves the window by exactly
# the pointer's movement, right and down as well as left and up, under a real window manager. The
# right button opens the context menu there and drags nothing.
# Usage: drag-window.sh PROGRAM
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1
e2e_open_desktop "$program"

# The real clock is past both events, so the first tick raises the notice: dismiss it.
e2e_launch "$program"
notice=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "no window appeared"
[ "$(e2e_window_kind "$notice")" = dialog ] || test_fail "the first window is not the notice"
xdotool windowactivate --sync "$notice" >/dev/null 2>&1 || true
xdotool key --clearmodifiers Return

clock_window() {
    local window
    for window in $(e2e_visible_windows "$e2e_pid"); do
        if [ "$window" != "$notice" ] && [ "$(e2e_window_kind "$window")" = normal ]; then
            echo "$window"
            return 0
        fi
    done
    return 1
}
e2e_wait_until 10 clock_window >/dev/null || test_fail "the clock window did not appear"
window=$(clock_window)

# Prints "X Y" of the window's upper-left corner on the screen.
window_position() {
    xwininfo -id "$window" |
        awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF } END { print x, y }'
}

window_size() { e2e_window_size "$window"; }

position_is() { [ "$(window_position)" = "$1" ]; }

pointer_is() { [ "$(xdotool getmouselocation | awk '{ print $1, $2 }')" = "x:$1 y:$2" ]; }

# Moves the pointer and waits until the server has it there (xdotool's --sync would wait for
# ever when the pointer is already in place).
move_pointer() {
    xdotool mousemove "$1" "$2"
    e2e_wait_until 5 pointer_is "$1" "$2" || test_fail "the pointer did not reach $1 $2"
}

# drag DX DY STEPS: presses the primary button at the window's centre, moves the pointer by
# DX, DY in STEPS equal steps and releases; then checks that the window moved by DX, DY.
drag() {
    local dx=$1 dy=$2 steps=$3 x y width height step
    read -r x y <<<"$(window_position)"
    read -r width height <<<"$(window_size)"
    local start_x=$((x + width / 2)) start_y=$((y + height / 2))
    move_pointer "$start_x" "$start_y"
    xdotool mousedown 1
    for ((step = 1; step <= steps; step++)); do
        move_pointer $((start_x + dx * step / steps)) $((start_y + dy * step / steps))
    done
    xdotool mouseup 1
    local expected="$((x + dx)) $((y + dy))"
    e2e_wait_until 5 position_is "$expected" ||
        test_fail "dragging by $dx, $dy from $x $y left the window at $(window_position), not $expected"
    [ "$(window_size)" = "$width $height" ] || test_fail "the drag changed the window's size"
    test_note "dragged by $dx, $dy: window from $x $y to $(window_position)"
}

visible_window_count() { e2e_visible_windows "$e2e_pid" | wc -l; }

window_count_is() { [ "$(visible_window_count)" -eq "$1" ]; }

# Presses the right button at the window's centre, drags up and to the left, away from the menu
# that opens down and to the right, releases there and closes the menu with Escape.
right_drag_moves_nothing() {
    local x y width height before
    before=$(window_position)
    read -r x y <<<"$before"
    read -r width height <<<"$(window_size)"
    move_pointer $((x + width / 2)) $((y + height / 2))
    xdotool mousedown 3
    e2e_wait_until 5 window_count_is 2 || test_fail "the right button opened no context menu"
    move_pointer $((x + width / 2 - 40)) $((y + height / 2 - 30))
    xdotool mouseup 3
    xdotool key Escape
    e2e_wait_until 5 window_count_is 1 || test_fail "the context menu did not close"
    [ "$(window_position)" = "$before" ] || test_fail "a right-button drag moved the window to $(window_position)"
}

xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
drag 120 80 6
drag -50 -30 5
drag 7 -3 1
right_drag_moves_nothing
e2e_running "$e2e_pid" || test_fail "the program ended"
echo "PASS"
