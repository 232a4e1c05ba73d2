#!/usr/bin/env bash
# Runs a test program as an unprivileged user (nobody), so that file permissions bind it as they
# bind the people who use the clock: root passes every permission check, and the cases that need
# one skip there. Skipped (77) unless started as root. The program is copied to a folder of that
# user's, since the build tree may lie where it cannot reach.
# Usage: run-unprivileged.sh PROGRAM [ARGS...]
source "$(dirname "$0")/lib.sh"
if [ "$(id -u)" -ne 0 ]; then
    test_skip "not root, so the test's own run is unprivileged already"
fi
if ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
    test_skip "setpriv (util-linux) or the user nobody is missing"
fi
program=$1
shift
home=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-unprivileged.XXXXXX")
trap 'rm -rf "$home"' EXIT
cp "$program" "$home/"
mkdir -m 700 "$home/runtime"
# So is the sanitizer's list of leaks to ignore, when there is one.
if [[ ${LSAN_OPTIONS:-} =~ suppressions=([^:]*) ]]; then
    cp "${BASH_REMATCH[1]}" "$home/lsan-suppressions.txt"
    export LSAN_OPTIONS=${LSAN_OPTIONS/"${BASH_REMATCH[1]}"/$home/lsan-suppressions.txt}
fi
chown -R nobody: "$home"
setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --inh-caps=-all \
    --bounding-set=-all env HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home" "$home/$(basename "$program")" "$@"
