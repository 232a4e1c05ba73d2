# Usage: build-deb.sh CPACK_CONFIG OUTPUT_DIR
# Builds the Debian package afresh into OUTPUT_DIR, so that the checks after it see this build's
# package and no older one.
source "$(dirname "$0")/lib.sh"
test_require cpack dpkg-shlibdeps

config=$1 output=$2
rm -rf "$output"
mkdir -p "$output"
cpack --config "$config" -G DEB -B "$output" >&2 || test_fail "cpack failed"
shopt -s nullglob
packages=("$output"/*.deb)
[ ${#packages[@]} -eq 1 ] || test_fail "expected one package in $output, found ${#packages[@]}"
echo "package: ${packages[0]##*/}"
