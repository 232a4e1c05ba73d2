#!/usr/bin/env bash
# "Run at Startup", chosen from the clock window's context menu, confirms with its notice and
# leaves one autostart entry that starts exactly this program; "Don't Run at Startup" from the
# same menu confirms and removes it again. Another program's entry beside it is never touched.
# Usage: loginitems-commands.sh PROGRAM
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/editions.sh"
program=$1
e2e_edition "$program"
e2e_isolate_environment
export XDG_CONFIG_DIRS="$e2e_tmp/no-system-config"
e2e_start_xvfb
e2e_start_window_manager
e2e_start_session_bus

autostart="$XDG_CONFIG_HOME/autostart"
entry="$autostart/$edition_name.desktop"
other="$autostart/other-program.desktop"
mkdir -p "$autostart"
printf '[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other-program\n' >"$other"
cp "$other" "$e2e_tmp/other.original"

# A day before the event, so that no event-begun notice stands in the way.
e2e_launch "$program" "$(e2e_time_from_event -86400)"
window=$(e2e_wait_for_window "$e2e_pid" 30) || e2e_fail "the clock window did not appear"
[ "$(e2e_window_kind "$window")" = normal ] || e2e_fail "the first window is not the clock"

window_count_is() { [ "$(e2e_visible_windows "$e2e_pid" | wc -l)" -eq "$1" ]; }

notice_window() {
    local candidate
    for candidate in $(e2e_visible_windows "$e2e_pid"); do
        [ "$(e2e_window_kind "$candidate")" = dialog ] && echo "$candidate" && return 0
    done
    return 1
}

# The notice as a screen reader sees it: exactly TEXT and one button, "OK".
notice_shows() {
    local objects
    objects=$(e2e_accessible_objects)
    grep -q "^('alert" <<<"$objects" &&
        grep -qxF "('label',)	(<'$1'>,)" <<<"$objects" &&
        [ "$(grep -c "^('push button',)" <<<"$objects")" -eq 1 ] &&
        grep -qxF "('push button',)	(<'OK'>,)" <<<"$objects"
}

# choose_command POSITION NOTICE: opens the window's context menu with the right button, picks
# the POSITION-th item with the arrow keys, checks the notice and dismisses it with Return.
choose_command() {
    local position=$1 text=$2 x y width height notice step
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    read -r x y <<<"$(xwininfo -id "$window" |
        awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF } END { print x, y }')"
    read -r width height <<<"$(e2e_window_size "$window")"
    xdotool mousemove $((x + width / 2)) $((y + height / 2))
    xdotool mousedown 3
    e2e_wait_until 5 window_count_is 2 || e2e_fail "the right button opened no context menu"
    xdotool mouseup 3
    for ((step = 0; step < position; step++)); do
        xdotool key Down
    done
    xdotool key Return
    e2e_wait_until 10 notice_window >/dev/null || e2e_fail "no notice after choosing item $position"
    notice=$(notice_window)
    e2e_wait_until 10 notice_shows "$text" || {
        e2e_accessible_objects >&2
        e2e_fail "the notice does not read exactly '$text' with one OK button"
    }
    xdotool windowactivate --sync "$notice" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers Return
    e2e_wait_until 10 window_count_is 1 || e2e_fail "Return did not dismiss the notice"
}

other_untouched() {
    cmp -s "$other" "$e2e_tmp/other.original" || e2e_fail "the other program's entry was changed"
}

choose_command 1 "Clock will now run at startup"
[ -f "$entry" ] || e2e_fail "no entry at $entry; autostart holds: $(ls -A "$autostart")"
[ "$(ls -A "$autostart" | wc -l)" -eq 2 ] || e2e_fail "autostart holds: $(ls -A "$autostart")"
# The build directory's path needs no escapes beyond the quotes.
grep -qxF "Exec=\"$(readlink -f "$program")\"" "$entry" || e2e_fail "the entry starts something else: $(cat "$entry")"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || e2e_fail "the entry is not a valid desktop entry"
fi
other_untouched

# Asking again keeps the one entry.
choose_command 1 "Clock will now run at startup"
[ "$(ls -A "$autostart" | wc -l)" -eq 2 ] || e2e_fail "a second run-at-startup changed autostart: $(ls -A "$autostart")"

choose_command 2 "Clock will no longer run at startup"
[ ! -e "$entry" ] || e2e_fail "the entry is still there"
[ "$(ls -A "$autostart")" = other-program.desktop ] || e2e_fail "autostart holds: $(ls -A "$autostart")"
other_untouched

e2e_running "$e2e_pid" || e2e_fail "the program ended"
echo "PASS"
