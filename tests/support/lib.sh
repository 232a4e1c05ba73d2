# What every test script shares: how it fails, notes and skips. Sourced first, by tests/e2e/lib.sh
# and tests/packaging/lib.sh; a script that sources both gets it once.

[ -z "${test_lib_sourced:-}" ] || return 0
readonly test_lib_sourced=1

set -euo pipefail

# CTest counts a test that ends with this status as skipped.
readonly test_skip_status=77

# test_fail MESSAGE: ends the test as failed, after what test_on_failure, if defined, adds.
test_fail() {
    echo "FAIL: $*" >&2
    if declare -F test_on_failure >/dev/null; then
        test_on_failure
    fi
    exit 1
}

test_note() { echo "# $*" >&2; }

# test_skip REASON: ends the test as skipped, for want of something the machine lacks. The reason
# goes where the test's runner shows it, too (ORVANTA_SKIP_REASON_FILE, from tests/CMakeLists.txt).
test_skip() {
    echo "SKIP: $*" >&2
    if [ -n "${ORVANTA_SKIP_REASON_FILE:-}" ]; then
        mkdir -p "$(dirname "$ORVANTA_SKIP_REASON_FILE")"
        echo "$*" >"$ORVANTA_SKIP_REASON_FILE"
    fi
    exit $test_skip_status
}

# Skips the test when one of the named tools is missing.
test_require() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || test_skip "$tool is not installed"
    done
}
