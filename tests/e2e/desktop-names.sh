#!/usr/bin/env bash
# What desktops show of the clock beside its digits: the notice has a title of its own, the
# program's name as its launcher has it, not the window's (KWin would name it "<title> <2>"); the
# tray item's Title is that name too, not the file's; the window and the notice, of fixed size,
# offer neither maximize nor resize (Motif hints and the window manager's allowed actions); the
# window's WM_CLASS, by which launchers match it, stays the program's file name.
# Usage: desktop-names.sh PROGRAM
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1
e2e_open_desktop "$program"
e2e_start_bus
launcher_name="Orvanta $edition_year Countdown Clock"

/usr/bin/python3 "$(dirname "$0")/../accessibility/sni-watcher.py" >"$e2e_tmp/watcher.log" 2>&1 &
e2e_pids+=($!)
e2e_wait_until 20 grep -qs "^ready" "$e2e_tmp/watcher.log" || test_fail "the tray host did not start"

# The real clock is past both events: the notice comes first.
e2e_launch "$program"
notice=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "no window appeared"
[ "$(e2e_window_kind "$notice")" = dialog ] || test_fail "the first window is not the notice"

title() { xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }

# fixed_size_hints WHAT WINDOW: Motif hints without maximize (function 0x10, decoration 0x40), and
# nothing that the window manager offers to grow the window.
fixed_size_hints() {
    local motif functions decorations allowed
    motif=$(xprop -id "$2" _MOTIF_WM_HINTS | sed -n 's/^_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = //p')
    [ -n "$motif" ] || test_fail "$1: no Motif hints"
    IFS=', ' read -r _ functions decorations _ <<<"$motif"
    ((!(functions & 0x10) && !(decorations & 0x40))) || test_fail "$1: Motif hints offer maximize: $motif"
    allowed=$(xprop -id "$2" _NET_WM_ALLOWED_ACTIONS)
    ! grep -qE '_NET_WM_ACTION_(MAXIMIZE|RESIZE)' <<<"$allowed" ||
        test_fail "$1: the window manager offers to grow it: $allowed"
}

[ "$(title "$notice")" = "$launcher_name" ] || test_fail "the notice is titled '$(title "$notice")'"
fixed_size_hints notice "$notice"

# The tray item, made while the notice is open.
e2e_wait_until 20 grep -q '^registered ' "$e2e_tmp/watcher.log" ||
    test_fail "no tray item registered: $(cat "$e2e_tmp/watcher.log")"
service=$(sed -n 's/^registered \([^ /]*\).*/\1/p' "$e2e_tmp/watcher.log" | head -n1)
tray_title=$(gdbus call --session --dest "$service" --object-path /StatusNotifierItem \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Title)
[ "$tray_title" = "(<'$launcher_name'>,)" ] || test_fail "the tray item's Title is $tray_title"

xdotool windowactivate --sync "$notice" >/dev/null 2>&1 || true
xdotool key --clearmodifiers Return
clock_window() {
    local id
    for id in $(e2e_visible_windows "$e2e_pid"); do
        [ "$id" != "$notice" ] && [ "$(e2e_window_kind "$id")" = normal ] &&
            xprop -id "$id" _NET_FRAME_EXTENTS | grep -q '^_NET_FRAME_EXTENTS(' && echo "$id" && return 0
    done
    return 1
}
e2e_wait_until 10 clock_window >/dev/null || test_fail "the clock window did not appear"
window=$(clock_window)
[ "$(title "$window")" = "Orvanta $edition_year Countdown" ] || test_fail "the window is titled '$(title "$window")'"
fixed_size_hints window "$window"
wm_class=$(xprop -id "$window" WM_CLASS)
[ "$wm_class" = "WM_CLASS(STRING) = \"$edition_name\", \"$edition_name\"" ] ||
    test_fail "the window's class changed: $wm_class"
echo "PASS"
