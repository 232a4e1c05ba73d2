#!/usr/bin/env bash
# Starting a clock that already runs: on a session bus the second start ends at once with status 0,
# opens no window, and the running clock's window comes to the front with the focus, whether it was
# in view, minimised, closed to the tray or behind another window (its notice alone instead, where
# one is open: the window comes once the notice is answered); the other edition is a program of its
# own and runs beside it. Without a session bus each start is a clock of its own, as before, and so
# is one beside a copy that does not answer, after one wait.
# Usage: second-start.sh PROGRAM OTHER_EDITION_PROGRAM bus|no-bus|hung-copy
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1 other=$2 mode=$3
e2e_open_desktop "$program"
start_time=$(e2e_time_from_event -86400)

# start_again PROGRAM [STARTUP_ID]: a second start as from a launcher, which may hand it a start-up
# id; its status, standard output and error go to $e2e_tmp/again.*.
start_again() {
    local status=0
    env ${2:+DESKTOP_STARTUP_ID="$2"} timeout 20 "$1" >"$e2e_tmp/again.out" 2>"$e2e_tmp/again.err" \
        </dev/null || status=$?
    echo "$status" >"$e2e_tmp/again.status"
}

# expect_brought_forward CASE: the second start ended well and printed nothing, and the first
# clock shows its one window, in view and with the focus; sets window to it (a window closed to the
# tray comes back as a new X window).
expect_brought_forward() {
    [ "$(cat "$e2e_tmp/again.status")" = 0 ] ||
        test_fail "$1: the second start ended with status $(cat "$e2e_tmp/again.status")"
    [ ! -s "$e2e_tmp/again.out" ] && [ ! -s "$e2e_tmp/again.err" ] ||
        test_fail "$1: the second start printed: $(cat "$e2e_tmp/again.out" "$e2e_tmp/again.err")"
    e2e_wait_until 10 one_main_window || test_fail "$1: main windows in view: $(main_windows | xargs)"
    window=$(main_windows)
    [ "$(xdotool getwindowpid "$window")" = "$first" ] || test_fail "$1: the window is not the first clock's"
    e2e_wait_until 10 e2e_has_focus "$window" || test_fail "$1: the window did not get the focus"
}

# The X server time of the user's last action in window $1, as Qt's X11 plugin records it.
last_user_time() {
    local holder
    holder=$(xprop -id "$1" _NET_WM_USER_TIME_WINDOW | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
    xprop -id "${holder:-$1}" _NET_WM_USER_TIME | sed -n 's/.* = \([0-9]*\)$/\1/p'
}

# The first clock's notice in view, if one is open.
notice_window() {
    local id
    for id in $(e2e_visible_windows "$first"); do
        [ "$(e2e_window_kind "$id")" = dialog ] && echo "$id"
    done
    return 0
}

notice_shown() { [ -n "$(notice_window)" ]; }

name_owned() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$(edition_id "$edition_year")" | grep -q true
}

# The first clock's main window is in view (its tray icon's window, embedded in the tray, is not
# framed).
clock_window_shown() {
    local id
    for id in $(main_windows); do
        [ "$(xdotool getwindowpid "$id")" = "$first" ] && [ "$(e2e_window_kind "$id")" = normal ] && return 0
    done
    return 1
}

one_main_window() { [ "$(main_windows | wc -l)" -eq 1 ]; }

# The windows in view of every program of this edition that the window manager frames: the tray
# icon's window is embedded in the tray instead.
main_windows() {
    local id
    for id in $(xdotool search --onlyvisible --classname "$edition_name" 2>/dev/null); do
        xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "^_NET_FRAME_EXTENTS(" && echo "$id"
    done
    return 0
}

case "$mode" in
bus)
    e2e_start_bus
    test_require trayer
    # An X11 tray, so that closing the window leaves the clock running behind its icon.
    trayer --edge top --align right --widthtype request --height 24 >"$e2e_tmp/trayer.log" 2>&1 &
    e2e_pids+=($!)
    e2e_launch "$program" "$start_time"
    first=$e2e_pid
    window=$(e2e_wait_for_window "$first" 30) || test_fail "no window appeared"
    e2e_wait_until 10 e2e_has_focus "$window" || test_fail "the first window did not get the focus"

    start_again "$program"
    expect_brought_forward "in view"

    xdotool windowminimize --sync "$window"
    start_again "$program"
    expect_brought_forward "minimised"

    e2e_close_window "$window"
    e2e_wait_until 10 e2e_window_gone "$window" || test_fail "the window did not close"
    e2e_running "$first" || test_fail "the clock ended on closing although a tray was there"
    start_again "$program" "orvanta-test-$$-1_TIME0"
    expect_brought_forward "closed to the tray"

    e2e_launch "$other" "$start_time"
    other_window=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "the other edition did not start beside it"
    e2e_wait_until 10 e2e_has_focus "$other_window" || test_fail "the other edition's window did not get the focus"
    e2e_pid=$first
    # As a launcher would, after the user's last action in the other window.
    start_again "$program" "orvanta-test-$$-2_TIME$(last_user_time "$other_window")"
    expect_brought_forward "behind the other edition"
    e2e_window_viewable "$other_window" || test_fail "the other edition's window went away"

    # Once the event has begun the running clock's notice, which must be answered first, is what
    # comes forward with the focus.
    e2e_stop "$first"
    e2e_launch "$program" "$(e2e_time_from_event 60)"
    first=$e2e_pid
    e2e_wait_until 30 notice_shown || test_fail "no notice appeared after the event"
    notice=$(notice_window)
    timeout 5 xdotool windowactivate --sync "$other_window" >/dev/null 2>&1 || true
    e2e_wait_until 10 e2e_has_focus "$other_window" || test_fail "the other edition's window did not get the focus"
    start_again "$program"
    [ "$(cat "$e2e_tmp/again.status")" = 0 ] || test_fail "notice: the second start ended with status $(cat "$e2e_tmp/again.status")"
    e2e_wait_until 10 e2e_has_focus "$notice" || test_fail "notice: the notice did not get the focus"
    # The notice alone: the window, not filled in yet, comes once the notice is answered.
    ! e2e_wait_until 3 clock_window_shown || test_fail "notice: the second start showed the window behind the notice"
    xdotool key --clearmodifiers Return
    e2e_wait_until 10 clock_window_shown || test_fail "notice: no window came after the notice was answered"
    ;;
no-bus)
    e2e_launch "$program" "$start_time"
    first=$e2e_pid
    e2e_wait_for_window "$first" 30 >/dev/null || test_fail "no window appeared"
    e2e_launch "$program" "$start_time"
    e2e_wait_for_window "$e2e_pid" 30 >/dev/null || test_fail "the second start opened no window of its own"
    e2e_running "$first" || test_fail "the first clock ended"
    ! grep -v ' interval: ' "$e2e_tmp/stderr.log" || test_fail "a clock printed more than its ticks"
    ;;
hung-copy)
    # A running clock that holds its name but answers nothing (stopped here) holds a second start
    # back for one wait of 5 s, after which it is a clock of its own.
    e2e_start_bus
    e2e_launch "$program" "$start_time"
    first=$e2e_pid
    e2e_wait_for_window "$first" 30 >/dev/null || test_fail "no window appeared"
    e2e_wait_until 10 name_owned || test_fail "the first clock did not take its name on the bus"
    kill -STOP "$first"
    started=$(date +%s%N)
    e2e_launch "$program" "$start_time"
    e2e_wait_for_window "$e2e_pid" 30 >/dev/null || test_fail "the second start opened no window of its own"
    waited_ms=$((($(date +%s%N) - started) / 1000000))
    test_note "the second start's window came after $waited_ms ms"
    [ "$waited_ms" -lt 10000 ] || test_fail "the second start waited more than once for the hung copy"
    kill -CONT "$first"
    ;;
*) test_fail "usage: $0 PROGRAM OTHER_EDITION_PROGRAM bus|no-bus|hung-copy" ;;
esac
echo "PASS"
