#!/usr/bin/env bash
# Takes the README's picture of the clock: the real 2016 program on a headless X server with
# openbox, its clock set some ten days before the event, so that it counts. Run it again whenever
# the window changes; a test compares its picture with the committed one. An OUTPUT or PROGRAM
# named for 2015 takes the 2015 edition's picture (docs/clock-2015.png, for the AppStream data).
# Usage: scripts/screenshot.sh [OUTPUT [PROGRAM]]   (default docs/clock-2016.png, the build's 2016 clock)
set -euo pipefail
project_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
output=$(realpath -m "${1:-$project_dir/docs/clock-2016.png}")
program=${2:-}
edition=2016
case "${program:-$output}" in *2015*) edition=2015 ;; esac
if [ -z "$program" ]; then
    source "$project_dir/scripts/common.sh"
    start_log "$project_dir/build/screenshot.log"
    ensure_packages packages-run.txt packages.txt
    configure_and_build "$project_dir/build" -- "orvanta-clock-$edition"
    program="$project_dir/build/editions/orvanta-clock-$edition"
fi
source "$project_dir/tests/e2e/lib.sh"
test_require scrot
e2e_isolate_environment
e2e_start_xvfb
e2e_start_window_manager

# 10 days, 15 hours and 30 minutes before the event.
if [ "$edition" = 2015 ]; then
    e2e_launch "$program" "2015-04-16 20:30:00"
else
    e2e_launch "$program" "2016-02-19 00:30:00"
fi
window=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "the clock showed no window"
e2e_wait_until 10 e2e_has_interval_lines 1 || test_fail "the clock did not count"
timeout 5 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
e2e_wait_until 5 e2e_has_focus "$window" || test_fail "the clock's window did not take the focus"
# The first paint and the window manager's frame come just after the window maps.
sleep 1
mkdir -p "$(dirname "$output")"
scrot --focused --border --overwrite "$output" || test_fail "scrot could not take the picture"
echo "$output"
