#!/usr/bin/env bash
# A font configuration that is not there, or that is not fontconfig's at all, costs no wait and
# not the clock: it starts, shows its window and logs the time left, whether the configuration is
# loaded beside Qt's start or by Qt (as where a launcher hands over a start-up id).
# Usage: font-configuration.sh PROGRAM absent|lies [startup-id]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1 fault=$2 launcher=${3:-}
e2e_open_desktop "$program"
case "$fault" in
absent) export FONTCONFIG_FILE=$e2e_tmp/no-such-fonts.conf ;;
lies)
    head -c 4096 /dev/urandom >"$e2e_tmp/fonts.conf"
    export FONTCONFIG_FILE=$e2e_tmp/fonts.conf
    ;;
*) test_fail "usage: $0 PROGRAM absent|lies [startup-id]" ;;
esac
[ -z "$launcher" ] || export DESKTOP_STARTUP_ID=orvanta-test_TIME0

e2e_launch "$program" "$(e2e_time_from_event -86400)"
window=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "no window appeared"
e2e_wait_until 10 e2e_has_interval_lines 1 || test_fail "no interval line at launch"
e2e_check_log_line "$(e2e_interval_lines | head -n1)" "$edition_name" "$e2e_pid"
e2e_running "$e2e_pid" || test_fail "the clock ended"
test_note "standard error: $(grep -v ' interval: ' "$e2e_tmp/stderr.log" | head -n3 || true)"
echo "PASS"
