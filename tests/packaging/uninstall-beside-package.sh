# Usage: uninstall-beside-package.sh DEB BUILD_DIR
# With the package installed, the uninstall of a build's own install leaves every file of the
# package: an install under a DESTDIR is not one into the system, and an install over the
# package's files leaves them to the package manager, while what only that install added goes.
# It changes the machine, so it runs only as root with ORVANTA_PACKAGE_TEST=1.
source "$(dirname "$0")/lib.sh"

if [ "${ORVANTA_PACKAGE_TEST:-}" != 1 ]; then
    test_skip "installs into /usr; set ORVANTA_PACKAGE_TEST=1 to run it"
fi
[ "$(id -u)" -eq 0 ] || test_skip "installing into /usr needs root"
test_require apt-get dpkg-query cmake
deb=$(realpath "$1") build=$2
package=$(dpkg-deb --field "$deb" Package)
staged=$(mktemp -d)
purge() { env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "$package" </dev/null >&2; }
trap 'purge || true; rm -rf "$staged" "$staged.log"' EXIT

env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" \
    </dev/null >&2 || test_fail "apt-get could not install ${deb##*/}"
mapfile -t package_files < <(dpkg-query --listfiles "$package" | while read -r path; do
    [ -f "$path" ] && echo "$path"
done)
package_left() {
    local path
    for path in "${package_files[@]}"; do
        [ -f "$path" ] || test_fail "$1 removed $path, a file of $package"
    done
}

# uninstall [DESTDIR]: the build's uninstall script, under that DESTDIR.
uninstall() {
    DESTDIR=${1:-} cmake -P "$build/uninstall.cmake" >"$staged.log" 2>&1 ||
        test_fail "the uninstall failed: $(cat "$staged.log")"
}

DESTDIR="$staged/root" cmake --install "$build" --prefix /usr >"$staged.log" 2>&1 ||
    test_fail "the install under a DESTDIR failed: $(cat "$staged.log")"
uninstall
package_left "the uninstall after an install under a DESTDIR"
verify=$(dpkg --verify "$package") || true
[ -z "$verify" ] || test_fail "dpkg --verify after the uninstall: $verify"
uninstall "$staged/root"
[ ! -e "$staged/root" ] || test_fail "the uninstall under the DESTDIR left: $(find "$staged/root" -type f)"

# Over the package's own files; LICENSE, which the package states as its copyright file, is
# the install's alone.
cmake --install "$build" --prefix /usr >"$staged.log" 2>&1 ||
    test_fail "the install over the package failed: $(cat "$staged.log")"
licence=/usr/share/doc/$package/LICENSE
[ -f "$licence" ] || test_fail "the install put no $licence"
uninstall
package_left "the uninstall after an install over the package"
[ ! -e "$licence" ] || test_fail "the uninstall left $licence, which only the install put there"
grep -q "Keeping: /usr/bin/orvanta-clock-2016 (a file of an installed package)" "$staged.log" ||
    test_fail "the uninstall did not say why it kept the package's files: $(cat "$staged.log")"
echo "uninstall beside $package: its ${#package_files[@]} files left"
