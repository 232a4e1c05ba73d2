#!/usr/bin/env bash
# Builds and starts the countdown clock: the 2016 edition, or the 2015 edition with argument 2015.
set -euo pipefail
source "$(dirname "$0")/common.sh"

edition=${1:-2016}
case "$edition" in
2015 | 2016) ;;
*)
    echo "usage: $0 [2015|2016]" >&2
    exit 2
    ;;
esac

ensure_packages
build_dir="$project_dir/build"
configure_and_build "$build_dir" -- "orvanta-clock-$edition"
exec "$build_dir/editions/orvanta-clock-$edition"
