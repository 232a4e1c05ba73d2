#!/usr/bin/env bash
# Two copies choose Run at Startup at once: the first is held (SIGSTOP) after writing its entry
# and just before putting it in place, the second adds its entry meanwhile, then the first goes
# on. The first finds the second's entry and says the clock will now run at startup, as it will:
# one entry starts it, and nothing failed. The hold comes from a preloaded library that stops the
# program at that very call, so the moment does not depend on timing.
# Usage: loginitems-race.sh PROGRAM STOP_BEFORE_PLACING_LIBRARY
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1 stopper=$2
[ -f "$stopper" ] || test_fail "no library at $stopper"
e2e_open_login_items_desktop "$program"
source "$(dirname "$0")/menus.sh"

autostart="$XDG_CONFIG_HOME/autostart"
entry="$autostart/$edition_name.desktop"
start_time=$(e2e_time_from_event -86400)

stopped() { [ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" = T ]; }

# The first copy, on the session bus, whose notice is read there.
LD_PRELOAD=$stopper e2e_launch "$program" "$start_time"
first=$e2e_pid
first_window=$(e2e_wait_for_window "$first" 30) || test_fail "the first clock's window did not appear"
# The second, without a bus: a clock of its own rather than a second start of the first.
DBUS_SESSION_BUS_ADDRESS="unix:path=$e2e_tmp/no-bus" e2e_launch "$program" "$start_time"
second=$e2e_pid
second_window=$(e2e_wait_for_window "$second" 30) || test_fail "the second clock's window did not appear"

e2e_pid=$first window=$first_window
pick_command 1
e2e_wait_until 10 stopped "$first" || test_fail "the first clock did not stop before placing its entry"
[ ! -e "$entry" ] || test_fail "the entry is in place while its writer is held"

e2e_pid=$second window=$second_window
pick_command 1
e2e_wait_until 10 test -f "$entry" || test_fail "the second clock wrote no entry"

kill -CONT "$first"
e2e_pid=$first window=$first_window
check_notice "Clock will now run at startup"
[ "$(ls -A "$autostart")" = "$edition_name.desktop" ] || test_fail "autostart holds: $(ls -A "$autostart")"
grep -qxF "Exec=\"$(readlink -f "$program")\"" "$entry" || test_fail "the entry starts something else: $(cat "$entry")"
e2e_running "$first" || test_fail "the first clock ended"
echo "PASS"
