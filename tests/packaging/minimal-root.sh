# Usage: minimal-root.sh DEB
# The package on a new user's machine: a minimal root of this machine's Debian release made afresh
# with mmdebstrap, the
# package installed there with apt-get as the README says (recommended packages too), and the
# installed 2016 clock started ten times there as at login (tests/e2e/first-start.sh): no session
# bus, no runtime directory, a fresh home and font cache each time. The X servers and openbox run
# outside the root. It downloads some 150 MB of Debian packages and needs root for the chroot, so
# it runs only with ORVANTA_PACKAGE_TEST=1.
source "$(dirname "$0")/lib.sh"

if [ "${ORVANTA_PACKAGE_TEST:-}" != 1 ]; then
    test_skip "downloads a Debian root; set ORVANTA_PACKAGE_TEST=1 to run it"
fi
if [ "$(id -u)" -ne 0 ]; then
    test_skip "making and entering a Debian root needs root"
fi
test_require mmdebstrap unshare chroot findmnt Xvfb openbox xdotool
deb=$(realpath "$1")
tests=$(realpath "$(dirname "$0")/..")
# The release this machine runs, so that the root gets the packages the package was built against.
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || test_skip "/etc/os-release names no Debian release"

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-root.XXXXXX")
# --one-file-system: nothing below a mount that is somehow left is touched.
trap 'rm -rf --one-file-system "$work"' EXIT
root=$work/root

# The mounts live in a mount namespace of their own and go with it.
propagation=$(mount_propagation)

# This machine's package sources, so that the root comes from the same mirror.
sources=()
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources; do
    [ ! -s "$list" ] || sources+=("$list")
done
mmdebstrap --variant=apt --quiet "$suite" "$root" "${sources[@]}" >&2 ||
    test_fail "mmdebstrap could not make a Debian root"
cp "$deb" "$root/tmp/"
cp /etc/resolv.conf "$root/etc/resolv.conf"

unshare --mount --propagation "$propagation" bash -c '
    set -euo pipefail
    root=$1 deb=$2 tests=$3
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --rbind /sys "$root/sys"
    chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
    chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$deb" \
        </dev/null >&2
    bash "$tests/e2e/first-start.sh" /usr/bin/orvanta-clock-2016 10 "$root"
' minimal-root "$root" "${deb##*/}" "$tests" ||
    test_fail "the installed clock did not show its first window at every first start in a minimal root"
echo "package: ten first starts in a minimal Debian root ($suite)"
