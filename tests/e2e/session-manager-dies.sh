#!/usr/bin/env bash
# A session manager that dies leaves the clock running: under xsm, a real X session manager, the
# clock runs registered with it; xsm is killed; the clock drops the broken connection quietly,
# keeps ticking without spinning, and quits.
# Usage: session-manager-dies.sh PROGRAM
source "$(dirname "$0")/../support/lib.sh"
# xsm listens in /tmp/.ICE-unix, which it makes: the test runs with a /tmp of its own.
test_in_private_tmp /tmp/.ICE-unix "$0" "$@"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1
e2e_open_desktop "$program"
source "$(dirname "$0")/xsm.sh"
xsm_first_login
start_xsm
xsm_wait_for_address
SESSION_MANAGER=$session_manager e2e_launch "$program" "$(e2e_time_from_event -86400)"
window=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "no window appeared"

# Registered: Qt names the session's client id on the window's client leader.
client_id() {
    local leader
    leader=$(xprop -id "$window" WM_CLIENT_LEADER 2>/dev/null | sed -n 's/.*window id # //p')
    [ -n "$leader" ] && xprop -id "$leader" SM_CLIENT_ID 2>/dev/null | grep -q '= "'
}
e2e_wait_until 10 client_id || test_fail "the clock did not register with xsm"
e2e_wait_until 20 e2e_has_interval_lines 1 || test_fail "no interval line"

# Processor time of the clock in clock ticks: user and system.
cpu_ticks() { sed 's/.*) //' "/proc/$e2e_pid/stat" | awk '{ print $12 + $13 }'; }
before=$(cpu_ticks)
ticks=$(e2e_interval_line_count)
kill -KILL "$xsm_pid"
e2e_wait_until 10 e2e_ended "$xsm_pid" || test_fail "xsm did not end"
e2e_wait_until 25 e2e_has_interval_lines $((ticks + 1)) || test_fail "no tick after xsm ended"
e2e_running "$e2e_pid" || test_fail "the clock ended"
used=$(($(cpu_ticks) - before))
test_note "processor time from xsm's end to the next tick: $used ticks of 1/$(getconf CLK_TCK) s"
# A clock at rest uses next to nothing; one that spins on the closed socket, all it is given.
[ "$used" -lt "$(getconf CLK_TCK)" ] || test_fail "the clock spun after xsm ended: $used ticks"
others=$(grep -v ' interval: ' "$e2e_tmp/stderr.log" || true)
[ -z "$others" ] || test_fail "the lost session manager was not dropped quietly: $others"
e2e_quit "$window" || test_fail "Quit did not end the clock"
echo "PASS"
