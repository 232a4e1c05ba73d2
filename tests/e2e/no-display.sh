#!/usr/bin/env bash
# Without a display to reach the program says so in one line and ends with status 1, not with an
# abort: with none at all, or with Qt's Wayland platform chosen where no compositor runs.
# Usage: no-display.sh PROGRAM [none|wayland-without-compositor]
source "$(dirname "$0")/lib.sh"
program=$1 case=${2:-none}
[ -x "$program" ] || test_fail "no program at $program"
e2e_isolate_environment
cd "$e2e_tmp"
case "$case" in
none) ;;
wayland-without-compositor) export QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=orvanta-wayland ;;
*) test_fail "unknown case $case" ;;
esac
ulimit -c unlimited 2>/dev/null || true

status=0
timeout 30 "$program" >"$e2e_tmp/stdout.log" 2>"$e2e_tmp/stderr.log" </dev/null || status=$?
test_note "exit status $status, standard error: $(cat "$e2e_tmp/stderr.log")"
[ "$status" -eq 1 ] || test_fail "exit status $status, expected 1"
[ "$(wc -l <"$e2e_tmp/stderr.log")" -eq 1 ] || test_fail "standard error is not exactly one line"
grep -q '[[:alnum:]]' "$e2e_tmp/stderr.log" || test_fail "the line on standard error is empty"
! compgen -G "$e2e_tmp/core*" >/dev/null || test_fail "a core file was written"
echo "PASS"
