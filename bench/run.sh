#!/usr/bin/env bash
# The benchmark in one command: installs what is missing (the project's packages and the
# benchmark's own), builds in build/ and runs bench/run.py there. Arguments go to bench/run.py
# (--quick for a short run, --help for the rest).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

# Valgrind for the tick's instructions; the GTK platform theme for the rows under GNOME.
bench_packages=(valgrind qt6-gtk-platformtheme)

start_log "$project_dir/build/bench.log"
ensure_packages packages-run.txt packages.txt
install_missing "${bench_packages[@]}"
configure_and_build "$project_dir/build" -- orvanta-clock-2016 orvanta-clock-2015 \
    bench-baseline bench-mapwatch bench-yearofticks bench-autostartlist
exec python3 "$project_dir/bench/run.py" --build-dir "$project_dir/build" "$@"
