#!/usr/bin/env bash
# A session manager never brings the clock back with the last session: the clock's start at login
# is its autostart entry's business alone. Under xsm, a real X session manager, the clock runs
# registered with it; the user logs out with the session saved (xsm's Shutdown With Checkpoint), which
# ends the clock too, and the next login restores the saved session: its other client (smproxy)
# comes back, the clock does not.
# Usage: session-restore.sh PROGRAM
source "$(dirname "$0")/../support/lib.sh"
# xsm listens in /tmp/.ICE-unix, which it makes: the test runs with a /tmp of its own.
test_in_private_tmp /tmp/.ICE-unix "$0" "$@"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1
e2e_edition "$program"
e2e_isolate_environment
test_require smproxy
e2e_start_xvfb
e2e_start_window_manager
source "$(dirname "$0")/xsm.sh"
session=restore-test
session_file="$SM_SAVE_DIR/.XSM-$session"
# The first login's programs: smproxy, a client that asks to be restarted.
xsm_first_login smproxy

# The processes below process $1: what xsm started is not the test's own child.
descendants() {
    local child
    for child in $(ps -o pid= --ppid "$1"); do
        echo "$child"
        descendants "$child"
    done
}

# What xsm restored, stopped with the rest when the test ends: taken over by init once xsm ends.
adopt_session_programs() {
    local pid
    for pid in $(descendants "$xsm_pid"); do
        e2e_pids+=("$pid")
    done
}

# Prints "X Y W H" of each Athena button of window $1, one a line, in screen coordinates.
buttons() {
    xwininfo -tree -id "$1" | sed -n 's/.* \([0-9]*\)x\([0-9]*\)+-\{0,1\}[0-9]*+-\{0,1\}[0-9]* *+\(-\{0,1\}[0-9]*\)+\(-\{0,1\}[0-9]*\)$/\3 \4 \1 \2/p' |
        awk '$3 < 200'
}

# Prints "X Y" of the middle of the button of window $1 that lies lowest, then leftmost: Shutdown in
# xsm's window, Shutdown in its Shutdown dialog.
lowest_button() { buttons "$1" | sort -k2,2nr -k1,1n | awk 'NR == 1 { print $1 + int($3 / 2), $2 + int($4 / 2) }'; }
lowest_right_button() { buttons "$1" | sort -k2,2nr -k1,1nr | awk 'NR == 1 { print $1 + int($3 / 2), $2 + int($4 / 2) }'; }

# Athena widgets act on motion into them, so the pointer goes in small steps.
glide_to() {
    local from_x from_y step
    read -r from_x from_y <<<"$(xdotool getmouselocation | sed 's/x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/')"
    for step in 1 2 3 4 5 6; do
        xdotool mousemove $((from_x + ($1 - from_x) * step / 6)) $((from_y + ($2 - from_y) * step / 6))
        sleep 0.05
    done
}

# The menu that xsm pops up under a pressed menu button: "X Y W H" of the window that bypasses the
# window manager.
popup_menu() {
    local id
    for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }'); do
        xwininfo -id "$id" | grep -q 'Override Redirect State: yes' || continue
        xwininfo -id "$id" | grep -q 'IsViewable' || continue
        xwininfo -id "$id" | awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
            /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { if (w > 20) print x, y, w, h }'
    done | head -n1 | grep .
}

shutdown_dialog() { xdotool search --onlyvisible --name "^Shutdown$" 2>/dev/null | head -n1 | grep .; }

session_saved() { [ -s "$session_file" ] && grep -q smproxy "$session_file"; }

# --- First login: the clock runs as a client of the session manager.
start_xsm
xsm_wait_for_address
SESSION_MANAGER=$session_manager e2e_launch "$program" "$(e2e_time_from_event -86400)"
e2e_wait_for_window "$e2e_pid" 30 >/dev/null || test_fail "no window appeared"

# --- Logout: Shutdown, With Checkpoint, a name for the session, Shutdown.
read -r x y <<<"$(lowest_right_button "$(xsm_window)")"
glide_to "$x" "$y"
xdotool mousedown 1
e2e_wait_until 10 popup_menu >/dev/null || test_fail "xsm's Shutdown menu did not open"
read -r x y w h <<<"$(popup_menu)"
glide_to $((x + w / 2)) $((y + h / 4))
xdotool mouseup 1
e2e_wait_until 10 shutdown_dialog >/dev/null || test_fail "xsm's Shutdown dialog did not open"
dialog=$(shutdown_dialog)
timeout 5 xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
xdotool type --delay 20 "$session"
read -r x y <<<"$(lowest_button "$dialog")"
glide_to "$x" "$y"
xdotool click 1
e2e_wait_until 30 e2e_ended "$xsm_pid" || test_fail "the session did not end"
e2e_wait_until 10 e2e_ended "$e2e_pid" || test_fail "the clock kept running after the session ended"
session_saved || test_fail "xsm saved no session: $(cat -v "$session_file" 2>/dev/null)"
! grep -qF "$program" "$session_file" ||
    test_fail "the saved session restarts the clock: $(cat -v "$session_file")"

# --- The next login restores the saved session.
start_xsm -session "$session"
restored() { descendants "$xsm_pid" | xargs -r ps -o args= -p | grep -q '^smproxy'; }
e2e_wait_until 30 restored || test_fail "the next login restored nothing"
adopt_session_programs
# xsm starts a session's clients one after the other at once; allow a loaded machine its time.
sleep 2
! descendants "$xsm_pid" | xargs -r ps -o args= -p | grep -qF "$program" ||
    test_fail "the next login started the clock again"
[ -z "$(xdotool search --onlyvisible --classname "$edition_name" 2>/dev/null)" ] ||
    test_fail "a clock window is on screen after the next login"
echo "PASS"
