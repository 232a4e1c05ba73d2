#!/usr/bin/env bash
# The login-item commands register this program and remove only its entries, whatever its
# environment and its file go through while it runs: it inherits the APPIMAGE and APPDIR that
# another AppImage passes on to what it starts; its folder's name has a twin in the other Unicode
# normal form, which holds another copy; and it is upgraded in place (cp new && mv new old) before
# its first command, then removed. Every other program's entry keeps its bytes.
# Usage: loginitems-program-path.sh PROGRAM
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1
e2e_open_desktop "$program"
export XDG_CONFIG_DIRS="$e2e_tmp/no-system-config"
e2e_start_session_bus

# "é" precomposed for this copy, "e" and a combining accent for its twin: two folders on Linux.
installed="$e2e_tmp/Orvanta Cl"$'\xc3\xa9'"/$edition_name"
twin="$e2e_tmp/Orvanta Cle"$'\xcc\x81'"/$edition_name"
mkdir -p "$(dirname "$installed")" "$(dirname "$twin")"
cp "$program" "$installed"
cp "$program" "$twin"

# Another AppImage, mounted elsewhere, that started whatever started the clock.
other_image="$e2e_tmp/Other.AppImage"
printf '#!/bin/sh\n' >"$other_image"
chmod +x "$other_image"
mkdir -p "$e2e_tmp/.mount_Other/usr/bin"
export APPIMAGE="$other_image" APPDIR="$e2e_tmp/.mount_Other"

autostart="$XDG_CONFIG_HOME/autostart"
entry="$autostart/$edition_name.desktop"
mkdir -p "$autostart" "$e2e_tmp/originals"
printf '[Desktop Entry]\nType=Application\nName=Other\nExec="%s"\n' "$other_image" >"$autostart/other-appimage.desktop"
printf '[Desktop Entry]\nType=Application\nName=Twin\nExec="%s"\n' "$twin" >"$autostart/twin.desktop"
cp -p "$autostart"/*.desktop "$e2e_tmp/originals/"

foreign_untouched() {
    local original
    for original in "$e2e_tmp/originals"/*; do
        cmp -s "$original" "$autostart/$(basename "$original")" ||
            test_fail "$(basename "$original") was changed or removed $1"
    done
}

# Exactly the foreign entries, and ours if $1 is "with".
autostart_holds() {
    local expected="other-appimage.desktop twin.desktop"
    [ "$1" = with ] && expected="$edition_name.desktop $expected"
    [ "$(ls -A "$autostart" | LC_ALL=C sort | xargs)" = "$(tr ' ' '\n' <<<"$expected" | LC_ALL=C sort | xargs)" ] ||
        test_fail "autostart holds: $(ls -A "$autostart" | xargs) $2"
}

our_entry_starts_this_copy() {
    grep -qxF "Exec=\"$installed\"" "$entry" || test_fail "our entry starts something else $1: $(cat "$entry")"
}

# A day before the event, so that no event-begun notice stands in the way.
e2e_launch "$installed" "$(e2e_time_from_event -86400)"
window=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "the clock window did not appear"
source "$(dirname "$0")/menus.sh"

# Upgraded before the first command, as a clock that runs all day is.
cp "$program" "$installed.new"
mv -f "$installed.new" "$installed"
[[ $(readlink "/proc/$e2e_pid/exe") == *" (deleted)" ]] || test_fail "the upgrade did not replace the running file"

choose_command 1 "Clock will now run at startup"
autostart_holds with "after run-at-startup"
our_entry_starts_this_copy "(not the inherited AppImage, not the twin)"
foreign_untouched "by run-at-startup"

choose_command 2 "Clock will no longer run at startup"
autostart_holds without "after don't-run-at-startup"
foreign_untouched "by don't-run-at-startup"

choose_command 1 "Clock will now run at startup"
autostart_holds with "after a second run-at-startup"

rm "$installed"
choose_command 2 "Clock will no longer run at startup"
autostart_holds without "after don't-run-at-startup, uninstalled"
foreign_untouched "by don't-run-at-startup"

e2e_running "$e2e_pid" || test_fail "the program ended"
echo "PASS"
