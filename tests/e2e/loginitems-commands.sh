#!/usr/bin/env bash
# "Run at Startup", chosen from one of the clock's menus, confirms with its notice and leaves one
# autostart entry that starts exactly this program; "Don't Run at Startup" from the same menu
# confirms and removes it again. Another program's entry beside it is never touched. MENU is
# "window", the window's context menu, or "tray", the menu of the tray icon (docked in trayer)
# with the window closed, as someone who keeps the clock in the tray uses it. With "full-disk",
# the program's config folder is a small file system that is already full (in a mount namespace
# of the program's own, so root only): Run at Startup says that it failed and why, and changes
# nothing.
# Usage: loginitems-commands.sh PROGRAM [window|tray] [full-disk]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1 menu=${2:-window} disk=${3:-}
case "$menu/$disk" in
window/ | tray/ | window/full-disk) ;;
*) test_fail "usage: $0 PROGRAM [window|tray] [full-disk]" ;;
esac
if [ -n "$disk" ]; then
    test_require unshare mount
    if [ "$(id -u)" -ne 0 ]; then
        test_skip "only root may mount the full file system"
    fi
fi
e2e_open_login_items_desktop "$program"

autostart="$XDG_CONFIG_HOME/autostart"
entry="$autostart/$edition_name.desktop"
other="$autostart/other-program.desktop"
mkdir -p "$autostart"
printf '[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other-program\n' >"$other"
cp "$other" "$e2e_tmp/other.original"

if [ "$menu" = tray ]; then
    test_require trayer
    trayer --edge top --align right --widthtype request --height 24 >"$e2e_tmp/trayer.log" 2>&1 &
    tray_pid=$!
    e2e_pids+=("$tray_pid")
fi

if [ -n "$disk" ]; then
    # The program starts in a mount namespace of its own, over a config folder that holds the
    # other program's entry and no room for anything more; what it sees is read through
    # /proc/PID/root.
    cat >"$e2e_tmp/on-full-disk" <<'SCRIPT'
#!/bin/sh
exec unshare --mount --propagation unchanged sh -ec '
    # Fails where "/" is no mount point (a chroot); the mounts above it belong to its maker then.
    mount --make-rprivate / 2>/dev/null || true
    mount -t tmpfs -o size=64k,mode=700 tmpfs "$XDG_CONFIG_HOME"
    mkdir "$XDG_CONFIG_HOME/autostart"
    cp "$1" "$XDG_CONFIG_HOME/autostart/other-program.desktop"
    dd if=/dev/zero of="$XDG_CONFIG_HOME/filler" bs=4k 2>/dev/null || true
    exec "$2"' sh "$1" "$2"
SCRIPT
    chmod +x "$e2e_tmp/on-full-disk"
    printf '#!/bin/sh\nexec "%s" "%s" "%s"\n' "$e2e_tmp/on-full-disk" "$e2e_tmp/other.original" \
        "$program" >"$e2e_tmp/clock"
    chmod +x "$e2e_tmp/clock"
    launched=$e2e_tmp/clock
else
    launched=$program
fi

# A day before the event, so that no event-begun notice stands in the way.
e2e_launch "$launched" "$(e2e_time_from_event -86400)"
window=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "the clock window did not appear"
[ "$(e2e_window_kind "$window")" = normal ] || test_fail "the first window is not the clock"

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
    e2e_wait_until 20 tray_icon >/dev/null || test_fail "no icon docked in the tray"
    icon=$(tray_icon)
    e2e_close_window "$window"
    e2e_window_gone "$window" || test_fail "the window did not close"
    e2e_running "$e2e_pid" || test_fail "the program ended when its window closed to the tray"
fi
source "$(dirname "$0")/menus.sh"

other_untouched() {
    cmp -s "$other" "$e2e_tmp/other.original" || test_fail "the other program's entry was changed"
}

if [ -n "$disk" ]; then
    # The folders as the program sees them.
    autostart=/proc/$e2e_pid/root$autostart other=/proc/$e2e_pid/root$other
    [ -f "$other" ] || test_fail "the program does not run on the full file system"
    choose_command 1 "Clock could not be set to run at startup." \
        "The folder ~/.config/autostart is on a full disk."
    [ "$(ls -A "$autostart")" = other-program.desktop ] || test_fail "autostart holds: $(ls -A "$autostart")"
    other_untouched
    # Nothing to take away: that is done, full disk or not.
    choose_command 2 "Clock will no longer run at startup"
    other_untouched
    e2e_running "$e2e_pid" || test_fail "the program ended"
    echo "PASS"
    exit 0
fi

choose_command 1 "Clock will now run at startup"
[ -f "$entry" ] || test_fail "no entry at $entry; autostart holds: $(ls -A "$autostart")"
[ "$(ls -A "$autostart" | wc -l)" -eq 2 ] || test_fail "autostart holds: $(ls -A "$autostart")"
# The build directory's path needs no escapes beyond the quotes.
grep -qxF "Exec=\"$(readlink -f "$program")\"" "$entry" || test_fail "the entry starts something else: $(cat "$entry")"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || test_fail "the entry is not a valid desktop entry"
fi
other_untouched

# Asking again keeps the one entry.
choose_command 1 "Clock will now run at startup"
[ "$(ls -A "$autostart" | wc -l)" -eq 2 ] || test_fail "a second run-at-startup changed autostart: $(ls -A "$autostart")"

choose_command 2 "Clock will no longer run at startup"
[ ! -e "$entry" ] || test_fail "the entry is still there"
[ "$(ls -A "$autostart")" = other-program.desktop ] || test_fail "autostart holds: $(ls -A "$autostart")"
other_untouched

e2e_running "$e2e_pid" || test_fail "the program ended"
echo "PASS"
