#!/usr/bin/env bash
# Builds the clock and runs every test, the end-to-end ones under a headless X server included.
# With --sanitize, builds and tests with AddressSanitizer and UndefinedBehaviorSanitizer instead.
# Installs what building and running need and what the tests need (scripts/packages-run.txt and
# scripts/packages.txt).
set -euo pipefail
source "$(dirname "$0")/common.sh"

build_dir="$project_dir/build"
cmake_args=()
if [ "${1:-}" = "--sanitize" ]; then
    build_dir="$project_dir/build-sanitize"
    cmake_args=(-DORVANTA_SANITIZE=ON)
    # Stop at the first report, with a stack; Qt's own leaks are suppressed, ours are not.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:detect_leaks=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$project_dir/scripts/lsan-suppressions.txt:print_suppressions=0}
elif [ $# -gt 0 ]; then
    echo "usage: $0 [--sanitize]" >&2
    exit 2
fi

start_log "$build_dir/run-tests.log"
ensure_packages packages-run.txt packages.txt
configure_and_build "$build_dir" "${cmake_args[@]}"
# CTest prints a skipped test's line without its output: each reason is printed beneath its line.
skip_reasons=$build_dir/Testing/skipped
rm -rf "$skip_reasons"
ctest --test-dir "$build_dir" --output-on-failure --timeout 300 --parallel "$(nproc)" |
    while IFS= read -r line; do
        printf '%s\n' "$line"
        if [[ $line =~ Test\ +#[0-9]+:\ ([^ ]+)\ .*\*\*\*Skipped ]] &&
            [ -s "$skip_reasons/${BASH_REMATCH[1]}" ]; then
            printf '        skipped: %s\n' "$(cat "$skip_reasons/${BASH_REMATCH[1]}")"
        fi
    done
