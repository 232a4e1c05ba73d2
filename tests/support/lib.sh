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

# mount_propagation: prints the --propagation for an unshare --mount whose mounts must not reach
# the host (scripts/common.sh), or skips the test.
mount_propagation() {
    source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
    if ! unshare --mount true 2>/dev/null &&
        ! unshare --mount --propagation unchanged true 2>/dev/null; then
        test_skip "this machine allows no mount namespace (a container without the right)"
    fi
    private_mount_propagation ||
        test_skip "in a chroot whose mounts propagate to other namespaces, mounts would leak out"
}

# test_in_private_tmp FOLDER SCRIPT ARGUMENTS...: runs the test script again with a /tmp of its
# own, in a mount namespace (and a user namespace where it is not root's) that goes with it, for
# programs that make FOLDER, a fixed place in /tmp that no setting moves (xsm's /tmp/.ICE-unix).
# Where no such namespace may be made, the test runs as it is only if FOLDER is there already.
test_in_private_tmp() {
    local folder=$1 namespace=(unshare --user --map-root-user --mount) propagation
    shift
    [ -z "${ORVANTA_PRIVATE_TMP:-}" ] || return 0
    if [ "$(id -u)" -eq 0 ]; then
        source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
        if propagation=$(private_mount_propagation); then
            namespace=(unshare --mount --propagation "$propagation")
        else
            namespace=()
        fi
    fi
    if [ ${#namespace[@]} -gt 0 ] && "${namespace[@]}" true 2>/dev/null; then
        exec "${namespace[@]}" env ORVANTA_PRIVATE_TMP=1 TMPDIR=/tmp bash -c \
            'mount -t tmpfs -o mode=1777 tmpfs /tmp && exec bash "$0" "$@"' "$@"
    fi
    [ -d "$folder" ] ||
        test_skip "the test would make $folder, and no mount namespace may be made here"
}

# Skips the test when one of the named tools is missing.
test_require() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || test_skip "$tool is not installed"
    done
}
