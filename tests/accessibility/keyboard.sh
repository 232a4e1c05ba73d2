#!/usr/bin/env bash
# The clock with the keyboard alone, as a user without a mouse drives it: the window's menu opens
# with the Menu key and with Shift+F10, both commands are chosen from it with the arrow keys and
# Return, each notice closes with Return, Escape or Space, the window manager's keyboard move moves
# the window, and Ctrl+Q quits.
# Usage: keyboard.sh PROGRAM
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"
source "$here/../support/editions.sh"
program=$1
e2e_edition "$program"
e2e_isolate_environment
e2e_start_xvfb

# openbox with one key of its own: Alt+F7 starts its keyboard move, as many desktops offer it.
test_require openbox
cat >"$e2e_tmp/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>
    <keybind key="A-F7"><action name="Move"/></keybind>
  </keyboard>
</openbox_config>
XML
openbox --sm-disable --config-file "$e2e_tmp/openbox.xml" >"$e2e_tmp/openbox.log" 2>&1 &
e2e_pids+=($!)
e2e_wait_until 20 e2e_window_manager_running || test_fail "openbox did not start"

autostart_dir=$XDG_CONFIG_HOME/autostart
autostart_entries() { find "$autostart_dir" -name '*.desktop' 2>/dev/null | wc -l; }
focused_window() { xdotool getwindowfocus 2>/dev/null; }
window_count() { e2e_visible_windows "$e2e_pid" | wc -l; }
has_window_count() { [ "$(window_count)" -eq "$1" ]; }
focused_kind_is() { [ "$(e2e_window_kind "$(focused_window)")" = "$1" ]; }

e2e_launch "$program" "$(e2e_time_from_event -864000)"
window=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "no window appeared"
e2e_wait_until 10 focused_kind_is normal || test_fail "the clock window does not have the keyboard"

# choose MENU_KEY DOWNS: opens the window's menu with that key and picks the entry DOWNS down.
choose() {
    xdotool key --clearmodifiers "$1"
    e2e_wait_until 5 has_window_count 2 || test_fail "$1 did not open the window's menu"
    local step
    for ((step = 0; step < $2; step++)); do
        xdotool key --clearmodifiers Down
    done
    xdotool key --clearmodifiers Return
}

# dismiss KEY: the notice has the keyboard, and KEY closes it and gives the keyboard back.
dismiss() {
    e2e_wait_until 10 focused_kind_is dialog || test_fail "no notice has the keyboard"
    xdotool key --clearmodifiers "$1"
    e2e_wait_until 10 has_window_count 1 || test_fail "$1 did not close the notice"
    e2e_wait_until 10 focused_kind_is normal || test_fail "the clock window did not get the keyboard back after $1"
}

choose Menu 1
dismiss Return
[ "$(autostart_entries)" -eq 1 ] || test_fail "Run at Startup from the keyboard added no autostart entry"

choose shift+F10 2
dismiss Escape
[ "$(autostart_entries)" -eq 0 ] || test_fail "Don't Run at Startup from the keyboard left the autostart entry"

choose Menu 1
dismiss space
[ "$(autostart_entries)" -eq 1 ] || test_fail "Run at Startup did not add the entry again"

# The window manager's keyboard move: nothing in the clock holds the keys back from it.
window_x() { xdotool getwindowgeometry "$window" | awk '/Position:/ { split($2, p, ","); print p[1] }'; }
x_before=$(window_x)
xdotool key --clearmodifiers alt+F7
sleep 0.5
for _ in 1 2 3 4 5; do
    xdotool key --clearmodifiers Right
done
xdotool key --clearmodifiers Return
moved_right() { [ "$(window_x)" -gt "$x_before" ]; }
e2e_wait_until 5 moved_right || test_fail "the keyboard move did not move the window (x stayed $x_before)"

xdotool key --clearmodifiers ctrl+q
e2e_wait_until 10 eval '! e2e_running "$e2e_pid"' || test_fail "Ctrl+Q did not quit"
wait "$e2e_pid" || test_fail "the program quit with status $?"
echo "PASS"
