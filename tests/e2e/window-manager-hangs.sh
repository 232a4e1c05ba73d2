#!/usr/bin/env bash
# A window manager that has taken over the screen but does not answer (here openbox, stopped)
# never maps the program's window: the program says so on standard error instead of waiting
# silently, keeps running, and its window comes once the window manager answers again.
# Usage: window-manager-hangs.sh PROGRAM
source "$(dirname "$0")/lib.sh"
program=$1
e2e_isolate_environment
e2e_start_xvfb
e2e_start_window_manager
window_manager=${e2e_pids[-1]}
kill -STOP "$window_manager"

e2e_launch "$program"
said_so() { grep -q ': cannot show its window: ' "$e2e_tmp/stderr.log"; }
# The program says so after ten seconds of its own; a loaded machine starts it late.
e2e_wait_until 60 said_so || test_fail "nothing on standard error about the window that is not shown"
line=$(grep ': cannot show its window: ' "$e2e_tmp/stderr.log")
[[ $line == "${program##*/}: cannot show its window: "* ]] || test_fail "the message does not begin with the program's name: '$line'"
e2e_running "$e2e_pid" || test_fail "the program ended"
! e2e_has_visible_window "$e2e_pid" || test_fail "a window was mapped while the window manager was stopped"

kill -CONT "$window_manager"
e2e_wait_for_window "$e2e_pid" 10 >/dev/null || test_fail "no window once the window manager answered again"
echo "PASS"
