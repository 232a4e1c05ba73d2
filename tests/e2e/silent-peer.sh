#!/usr/bin/env bash
# A peer of the session that takes the connection and never answers (a hung or stopped
# dbus-daemon, accessibility bus or session manager) keeps the window back only briefly: the clock
# says in one line that it runs without that peer, leaves the peer alone from then on, shows its
# window, ticks and quits. The rows:
#   path, runtime-dir, abstract-after-missing: the session bus, named by its path, found as the
#     per-user socket in the runtime directory, or reached by an abstract name after an address
#     that is not there;
#   hello: a session bus that completes the authentication and never answers Hello;
#   tcp: a session bus on a TCP port that never speaks;
#   accessibility-variable, accessibility-root-window: the accessibility bus, named by
#     AT_SPI_BUS_ADDRESS, or by the X root window's AT_SPI_BUS property beside a working session
#     bus, with accessibility on;
#   session-manager: the session manager named by SESSION_MANAGER.
# Usage: silent-peer.sh PROGRAM ROW
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1 row=$2
e2e_open_desktop "$program"
test_require python3

status=$e2e_tmp/peer-status
socket=$e2e_tmp/silent-peer
peer_options=()
peer="the session bus" without=it
case "$row" in
path | hello | accessibility-variable | accessibility-root-window | session-manager) ;;
runtime-dir)
    # No address given: the per-user socket is where the bus is looked for.
    unset DBUS_SESSION_BUS_ADDRESS
    socket=$XDG_RUNTIME_DIR/bus
    ;;
abstract-after-missing) socket=@orvanta-silent-bus-$$-$RANDOM ;;
tcp) socket=tcp ;;
*) test_fail "unknown row $row" ;;
esac
[ "$row" = hello ] && peer_options=(--answer-authentication)
python3 "$(dirname "$0")/silent-peer.py" "$socket" "$status" "${peer_options[@]}" \
    >"$e2e_tmp/silent-peer.log" 2>&1 &
e2e_pids+=($!)
e2e_wait_until 10 test -s "$status" || test_fail "the silent peer did not start: $(cat "$e2e_tmp/silent-peer.log")"

case "$row" in
path | hello) export DBUS_SESSION_BUS_ADDRESS="unix:path=$socket" ;;
abstract-after-missing)
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$e2e_tmp/no-bus-here;unix:abstract=${socket#@},guid=0123456789abcdef0123456789abcdef"
    ;;
tcp) export DBUS_SESSION_BUS_ADDRESS="tcp:host=127.0.0.1,port=$(cat "$status.port")" ;;
accessibility-*)
    peer="the accessibility bus"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    if [ "$row" = accessibility-variable ]; then
        export AT_SPI_BUS_ADDRESS="unix:path=$socket"
    else
        # Qt reads the property only beside a session bus that answers.
        e2e_start_bus
        xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "unix:path=$socket"
    fi
    ;;
session-manager)
    peer="the session manager" without="session management"
    # libICE's form; it connects to a local socket only under this machine's name.
    export SESSION_MANAGER="local/$(uname -n):$socket"
    ;;
esac

e2e_launch "$program" "$(e2e_time_from_event -86400)"
window=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "no window appeared; the peer: $(cat "$status")"
e2e_wait_until 20 e2e_has_interval_lines 1 || test_fail "no interval line"
others=$(grep -v ' interval: ' "$e2e_tmp/stderr.log" || true)
test_note "standard error besides the ticks: $others"
[ "$others" = "$edition_name: $peer does not answer: running without $without" ] ||
    test_fail "standard error does not say in one line that $peer does not answer"
# The check's one connection, closed; nothing of Qt's came after it. Other programs of the desktop
# may ask the peer too (on Debian 13 another process connects to the bus the root window names):
# where the socket tells who connected, a connection open from another process is not the clock's.
peer_left_alone() {
    [ "$(cat "$status")" = "open 0 total 1" ] && return 0
    [ "$(cat "$status")" != "open 0 total 0" ] && [ -s "$status.pids" ] &&
        ! grep -qx -e "$e2e_pid" -e 0 "$status.pids"
}
e2e_wait_until 10 peer_left_alone || test_fail "the clock did not leave the silent peer alone: $(cat "$status")"
e2e_wait_until 25 e2e_has_interval_lines 2 || test_fail "no second tick"
e2e_quit "$window" || test_fail "Quit did not end the clock"
echo "PASS"
