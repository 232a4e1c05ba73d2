# Usage: build-time-tests.sh SOURCE_DIR BUILD_DIR
# The tests that distributions run while building the package (ctest -L buildtime) pass as their
# build roots run them: as an unprivileged user who owns the tree, with no network (a network
# namespace of its own, which hides X's and the bus's abstract sockets too), and no DISPLAY,
# WAYLAND_DISPLAY, session bus or runtime folder in the environment. The user gets copies of the
# source and build trees at their own paths (which the programs and CTest's files name), in a
# mount namespace of the test's. Needs root, for the namespaces and the change of user.
source "$(dirname "$0")/lib.sh"
if [ "$(id -u)" -ne 0 ]; then
    test_skip "namespaces and another user need root"
fi
test_require ctest setpriv unshare findmnt
id nobody >/dev/null 2>&1 || test_skip "there is no user nobody"
unshare --net true 2>/dev/null || test_skip "this machine allows no network namespace"
source_dir=$(realpath "$1") build=$(realpath "$2")
propagation=$(mount_propagation)

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-buildtime.XXXXXX")
trap 'rm -rf --one-file-system "$work"' EXIT
# copy_tree FROM TO EXCLUDED...: objects, the last run's results and what other tests write
# meanwhile stay behind (tar says 1 when a file changed as it read it: one of those).
copy_tree() {
    local from=$1 to=$2
    shift 2
    mkdir -p "$to"
    tar -C "$from" --exclude='*.o' --exclude=./Testing --exclude=./test-home \
        --exclude=./test-runtime --exclude=./tests/packaging/stage --exclude=./tests/packaging/deb \
        "${@/#/--exclude=}" --warning=no-file-changed -cf - . | tar -C "$to" -xf - ||
        [ $? -le 1 ] || test_fail "$from could not be copied"
}
# The source without its build folders; the build tree on its own.
copy_tree "$source_dir" "$work/source" './build*'
copy_tree "$build" "$work/build"
mkdir -m 700 "$work/home"
chown -R nobody: "$work"

unshare --mount --propagation "$propagation" --net bash -c '
    set -euo pipefail
    work=$1 source_dir=$2 build=$3
    # shown_at COPY PATH: COPY appears at PATH, and the user can reach it: the first folder on
    # the way that it may not enter is replaced by an open, empty one (in this namespace only).
    shown_at() {
        local folder=
        IFS=/ read -ra parts <<<"${2#/}"
        for part in "${parts[@]}"; do
            folder+=/$part
            [ -d "$folder" ] || break
            if ! setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
                test -x "$folder"; then
                mount -t tmpfs -o mode=755 tmpfs "$folder"
                break
            fi
        done
        mkdir -p "$2"
        mount --bind "$1" "$2"
    }
    shown_at "$work/source" "$source_dir"
    shown_at "$work/build" "$build"
    # The listing of home and /tmp is the surrounding suite'"'"'s, whose /tmp this run shares.
    exec setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --inh-caps=-all \
        --bounding-set=-all env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
        HOME="$work/home" TMPDIR="$work" \
        ctest --test-dir "$build" -L buildtime -FA home-and-tmp --output-on-failure \
        --parallel "$(nproc)"
' build-time "$work" "$source_dir" "$build" >"$work/ctest.log" 2>&1 ||
    test_fail "ctest -L buildtime failed as a build root runs it: $(cat "$work/ctest.log")"
echo "build-time tests, unprivileged and offline: $(grep 'tests passed' "$work/ctest.log")"
