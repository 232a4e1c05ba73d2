#!/usr/bin/env bash
# Where the compositor reads no XDG autostart list (sway), the README's line holds: the entry that
# Run at Startup writes starts the clock at the next login through `dex --autostart`.
# Usage: autostart-by-dex.sh PROGRAM
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1
test_require dex
# Without the machine's own autostart folders: dex would start every entry in them too.
e2e_open_login_items_desktop "$program"

e2e_launch "$program" "$(e2e_time_from_event -86400)"
window=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "the clock window did not appear"
source "$(dirname "$0")/menus.sh"
choose_command 1 "Clock will now run at startup"
e2e_stop "$e2e_pid"

# The next login, as the compositor's configuration runs it.
dex --autostart >"$e2e_tmp/dex.log" 2>&1 || test_fail "dex failed: $(cat "$e2e_tmp/dex.log")"
clock_started() { xdotool search --onlyvisible --classname "$edition_name" 2>/dev/null | head -n1 | grep .; }
e2e_wait_until 30 clock_started >/dev/null || test_fail "dex started no clock: $(cat "$e2e_tmp/dex.log")"
started=$(xdotool getwindowpid "$(clock_started)")
e2e_pids+=("$started")
[ "$(readlink -f "/proc/$started/exe")" = "$(readlink -f "$program")" ] ||
    test_fail "dex started $(readlink -f "/proc/$started/exe")"
echo "PASS"
