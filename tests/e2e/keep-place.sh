#!/usr/bin/env bash
# The clock comes back where the user left it, whatever moved it there: a drag over the clock
# pressed in its upper or lower half, or by the title bar (the window manager's own move). Each time
# the window is closed to the tray and brought back, by the tray icon or by starting the clock
# again; it must come back at the same place and carry that place as a position hint (USPosition),
# which window managers that place new windows at the centre (xfwm4) honour. A place that the screen
# no longer holds when the window comes back (a lower resolution, a monitor gone) gives way to one
# wholly on the screen of now.
# Usage: keep-place.sh PROGRAM openbox|xfwm4
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1 window_manager=$2
e2e_edition "$program"
e2e_isolate_environment
test_require trayer xrandr
e2e_start_xvfb
e2e_start_bus
case "$window_manager" in
openbox) e2e_start_window_manager ;;
xfwm4) e2e_start_xfwm4 ;;
*) test_fail "usage: $0 PROGRAM openbox|xfwm4" ;;
esac
trayer --edge top --align right --widthtype request --height 24 >"$e2e_tmp/trayer.log" 2>&1 &
tray_pid=$!
e2e_pids+=("$tray_pid")

e2e_launch "$program" "$(e2e_time_from_event -86400)"
window=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "no window appeared"

# The clock's framed window in view (its tray icon's window is embedded in the tray instead).
clock_window() {
    local id
    for id in $(e2e_visible_windows "$e2e_pid"); do
        xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "^_NET_FRAME_EXTENTS(" && echo "$id" && return 0
    done
    return 1
}

window_position() {
    xwininfo -id "$window" |
        awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF } END { print x, y }'
}

position_is() { [ "$(window_position)" = "$1" ]; }

# The top edge of the window manager's frame above the window.
frame_top() { xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.* = [0-9]*, [0-9]*, \([0-9]*\), [0-9]*$/\1/p'; }

pointer_is() { [ "$(xdotool getmouselocation | awk '{ print $1, $2 }')" = "x:$1 y:$2" ]; }

move_pointer() {
    xdotool mousemove "$1" "$2"
    e2e_wait_until 5 pointer_is "$1" "$2" || test_fail "the pointer did not reach $1 $2"
}

# drag_from DOWN DX DY: presses the primary button DOWN pixels below the top of the frame, 40 pixels
# from the window's left edge, moves the pointer by DX, DY in steps and releases once the window
# has followed. A press that comes within milliseconds of the tray click that brought the window
# back can go to the tray's click, which a loaded machine has not finished yet; the hand then
# tries once more, as a user's does.
drag_from() {
    local x y step start_x start_y attempt
    read -r x y <<<"$(window_position)"
    start_x=$((x + 40)) start_y=$((y - $(frame_top) + $1))
    for attempt in 1 2; do
        move_pointer "$start_x" "$start_y"
        xdotool mousedown 1
        for step in 1 2 3 4 5; do
            move_pointer $((start_x + $2 * step / 5)) $((start_y + $3 * step / 5))
        done
        if e2e_wait_until 5 position_is "$((x + $2)) $((y + $3))"; then
            break
        fi
        xdotool mouseup 1
        [ "$attempt" = 2 ] || test_note "$case: the window did not follow the first press; pressed again"
    done
    xdotool mouseup 1
    e2e_wait_until 5 position_is "$((x + $2)) $((y + $3))" ||
        test_fail "$case: the drag left the window at $(window_position), not $((x + $2)) $((y + $3))"
}

# The program's window that sits inside the tray's window tree.
tray_icon() {
    local ids tray_window id
    ids=$(for id in $(xdotool search --pid "$e2e_pid" 2>/dev/null); do printf '0x%x\n' "$id"; done)
    for tray_window in $(xdotool search --pid "$tray_pid" 2>/dev/null); do
        xwininfo -tree -id "$tray_window" 2>/dev/null | awk '{ print $1 }' | grep -xF "$ids" | head -n1 | grep . && return 0
    done
    return 1
}

close_to_tray() {
    e2e_close_window "$window"
    e2e_wait_until 10 e2e_window_gone "$window" || test_fail "$case: the window did not close"
}

# bring_back tray|start: brings the window closed to the tray back.
bring_back() {
    case "$1" in
    tray)
        e2e_wait_until 20 tray_icon >/dev/null || test_fail "$case: no tray icon"
        xdotool mousemove --window "$(tray_icon)" 4 4 click 1
        ;;
    start) timeout 20 "$program" </dev/null >/dev/null 2>&1 || test_fail "$case: the second start failed" ;;
    esac
    e2e_wait_until 10 clock_window >/dev/null || test_fail "$case: the window did not come back"
    window=$(clock_window)
}

close_and_bring_back() {
    close_to_tray
    bring_back "$1"
}

# place_kept CASE MOVE... : moves the window with MOVE, closes it and brings it back both ways.
place_kept() {
    case=$1
    shift
    local way left
    for way in tray start; do
        timeout 5 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
        "$@"
        left=$(window_position)
        close_and_bring_back "$way"
        e2e_wait_until 5 position_is "$left" ||
            test_fail "$case, back by $way: the window came back at $(window_position), not at $left"
        xprop -id "$window" WM_NORMAL_HINTS | grep -q "user specified location: ${left/ /, }" ||
            test_fail "$case, back by $way: no position hint: $(xprop -id "$window" WM_NORMAL_HINTS)"
        test_note "$case, back by $way: at $left"
    done
}

# The title bar first, while the program has never placed its window itself.
place_kept "a drag by the title bar" drag_from 8 -70 -30
place_kept "a drag pressed in the lower half" drag_from 90 80 -50
place_kept "a drag pressed near the top" drag_from 34 -60 40

root_size() { xwininfo -root | awk '/^  Width:/ { w = $NF } /^  Height:/ { h = $NF } END { print w "x" h }'; }

screen_is() { [ "$(root_size)" = "$1" ]; }

# set_screen WIDTHxHEIGHT: the X screen made that size. Xvfb's one output keeps its mode, so a
# smaller screen turns it off, which xrandr reports as an error; at the full size it goes on again.
set_screen() {
    xrandr --fb "$1" >/dev/null 2>&1 || true
    [ "$1" != 1280x1024 ] || xrandr --output screen --auto >/dev/null 2>&1 || true
    e2e_wait_until 5 screen_is "$1" || test_fail "the screen is $(root_size), not $1"
}

# on_screen WIDTHxHEIGHT: whether the window and its title bar lie wholly on a screen of that size
# (Qt's fit to the screen leaves the frame's border, a pixel or a few, out of its count).
on_screen() {
    local x y width height top
    read -r x y <<<"$(window_position)"
    read -r width height <<<"$(xwininfo -id "$window" |
        awk '/^  Width:/ { w = $NF } /^  Height:/ { h = $NF } END { print w, h }')"
    top=$(frame_top)
    [ "$x" -ge 0 ] && [ $((y - top)) -ge 0 ] && [ $((x + width)) -le "${1%x*}" ] &&
        [ $((y + height)) -le "${1#*x}" ]
}

# Left in the lower right of the full screen, brought back onto a smaller one (the tray stays on it
# only where the width does).
while read -r smaller way; do
    case="a place off a screen made $smaller"
    set_screen 1280x1024
    timeout 5 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    read -r x y <<<"$(window_position)"
    drag_from 8 $((1280 - 320 - x)) $((1024 - 120 - y))
    close_to_tray
    set_screen "$smaller"
    bring_back "$way"
    e2e_wait_until 5 on_screen "$smaller" ||
        test_fail "$case, back by $way: the window came back at $(window_position), not on the screen"
    test_note "$case, back by $way: at $(window_position)"
done <<'EOF'
640x480 start
1280x480 tray
EOF
e2e_running "$e2e_pid" || test_fail "the program ended"
echo "PASS"
