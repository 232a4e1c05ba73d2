# Usage: check-lintian.sh DEB
# lintian finds no error in the package; its other findings are printed for the log.
source "$(dirname "$0")/lib.sh"
test_require lintian

# lintian leaves a file of its own in TMPDIR: a folder of the test's, removed after.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-lintian.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
TMPDIR=$scratch lintian --fail-on error --display-info --tag-display-limit 0 "$1" >&2 ||
    test_fail "lintian reports errors in ${1##*/}"
echo "lintian: no errors in ${1##*/}"
