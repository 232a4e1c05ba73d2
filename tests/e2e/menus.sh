# Choosing one of the clock's login-item commands from a menu, as a user does, and reading the
# notice it raises: sourced after lib.sh once the program runs. Reads e2e_pid and window (the
# clock's window), and menu: "window", the window's context menu (the default), or "tray", the
# tray icon's menu, which then needs icon (the icon's window) and opens with "Show Clock" above
# the commands.

menu=${menu:-window}
commands_offset=$([ "$menu" = tray ] && echo 1 || echo 0)

window_count_is() { [ "$(e2e_visible_windows "$e2e_pid" | wc -l)" -eq "$1" ]; }

# Prints "X Y" of the middle of a window, in screen coordinates.
window_middle() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 }
        END { print x + int(w / 2), y + int(h / 2) }'
}

notice_window() {
    local candidate
    for candidate in $(e2e_visible_windows "$e2e_pid"); do
        [ "$(e2e_window_kind "$candidate")" = dialog ] && echo "$candidate" && return 0
    done
    return 1
}

# Two presses of a button within the double-click time (Qt's 400 ms, where no desktop settings
# say otherwise) make a double click, and a right double click on Qt's X11 tray icon opens no
# menu. So a press comes no sooner than that after the one before, as a user's separate clicks
# do; the time runs from when xdotool had handed the press to the server.
double_click_ms=400
last_press_ms=-1000000

now_ms() { echo $((${EPOCHREALTIME//[!0-9]/} / 1000)); }

press_right_button() {
    local wait_ms=$((last_press_ms + double_click_ms + 50 - $(now_ms)))
    if ((wait_ms > 0)); then
        sleep "$((wait_ms / 1000)).$(printf '%03d' $((wait_ms % 1000)))"
    fi
    xdotool mousedown 3
    last_press_ms=$(now_ms)
}

# Opens the menu with the right button, over the window's middle or the tray icon.
open_menu() {
    local x y
    if [ "$menu" = tray ]; then
        read -r x y <<<"$(window_middle "$icon")"
    else
        xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
        read -r x y <<<"$(window_middle "$window")"
    fi
    xdotool mousemove "$x" "$y"
    press_right_button
    e2e_wait_until 5 window_count_is $((shown_windows + 1)) || test_fail "the right button opened no $menu menu"
    xdotool mouseup 3
}

# pick_command POSITION: opens the menu and picks the POSITION-th command with the arrow keys
# (1: Run at Startup, 2: Don't Run at Startup). Sets shown_windows, the windows in view before.
pick_command() {
    local position=$1 step
    shown_windows=$(e2e_visible_windows "$e2e_pid" | wc -l)
    open_menu
    for ((step = 0; step < commands_offset + position; step++)); do
        xdotool key Down
    done
    xdotool key Return
}

# check_notice TEXT [REASON]: the notice that the command picked last raised reads TEXT (and the
# reason below it, for a failure); dismisses it with Return.
check_notice() {
    local text=$1 reason=${2:-} notice
    e2e_wait_until 10 notice_window >/dev/null || test_fail "no notice after choosing a command"
    notice=$(notice_window)
    e2e_wait_until 10 e2e_notice_shows "$text" ${reason:+"$reason"} || {
        e2e_accessible_objects >&2
        test_fail "the notice does not read exactly '$text' ${reason:+and '$reason' }with one OK button"
    }
    xdotool windowactivate --sync "$notice" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers Return
    e2e_wait_until 10 window_count_is "$shown_windows" || test_fail "Return did not dismiss the notice"
}

# choose_command POSITION NOTICE [REASON]: picks the command and checks its notice.
choose_command() {
    pick_command "$1"
    check_notice "${@:2}"
}
