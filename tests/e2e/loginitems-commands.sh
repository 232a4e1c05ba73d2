#!/usr/bin/env bash
# "Run at Startup", chosen from one of the clock's menus, confirms with its notice and leaves one
# autostart entry that starts exactly this program; "Don't Run at Startup" from the same menu
# confirms and removes it again. Another program's entry beside it is never touched. MENU is
# "window", the window's context menu, or "tray", the menu of the tray icon (docked in trayer)
# with the window closed, as someone who keeps the clock in the tray uses it.
# Usage: loginitems-commands.sh PROGRAM [window|tray]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/editions.sh"
program=$1 menu=${2:-window}
case "$menu" in
window | tray) ;;
*) e2e_fail "usage: $0 PROGRAM [window|tray]" ;;
esac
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

if [ "$menu" = tray ]; then
    e2e_require trayer
    trayer --edge top --align right --widthtype request --height 24 >"$e2e_tmp/trayer.log" 2>&1 &
    tray_pid=$!
    e2e_pids+=("$tray_pid")
fi

# A day before the event, so that no event-begun notice stands in the way.
e2e_launch "$program" "$(e2e_time_from_event -86400)"
window=$(e2e_wait_for_window "$e2e_pid" 30) || e2e_fail "the clock window did not appear"
[ "$(e2e_window_kind "$window")" = normal ] || e2e_fail "the first window is not the clock"

# The program's window that the tray has embedded (XEmbed): the icon.
tray_icon() {
    local tray_window id
    for tray_window in $(xdotool search --pid "$tray_pid" 2>/dev/null); do
        for id in $(xdotool search --pid "$e2e_pid" 2>/dev/null); do
            xwininfo -tree -id "$tray_window" 2>/dev/null | awk '{ print $1 }' |
                grep -qxF "$(printf '0x%x' "$id")" && echo "$id" && return 0
        done
    done
    return 1
}

if [ "$menu" = tray ]; then
    e2e_wait_until 20 tray_icon >/dev/null || e2e_fail "no icon docked in the tray"
    icon=$(tray_icon)
    e2e_close_window "$window"
    e2e_window_gone "$window" || e2e_fail "the window did not close"
    e2e_running "$e2e_pid" || e2e_fail "the program ended when its window closed to the tray"
fi
source "$(dirname "$0")/menus.sh"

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
