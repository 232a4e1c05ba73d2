#!/usr/bin/env bash
# Builds and starts the countdown clock: the 2016 edition, or the 2015 edition with argument 2015.
# Installs only what building and running it need (scripts/packages-run.txt).
set -euo pipefail
edition=${1:-2016}
case "$edition" in
2015 | 2016) ;;
*)
    echo "usage: $0 [2015|2016]" >&2
    exit 2
    ;;
esac

source "$(dirname "$0")/common.sh"
build_dir="$project_dir/build"
start_log "$build_dir/run-clock.log"
ensure_packages packages-run.txt
configure_and_build "$build_dir" -- "orvanta-clock-$edition"
echo "Starting orvanta-clock-$edition; its log follows (Quit or Ctrl+C ends it)." >&2
exec "$build_dir/editions/orvanta-clock-$edition"
