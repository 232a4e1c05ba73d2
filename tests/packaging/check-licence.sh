# Usage: check-licence.sh DEB LICENSE
# The package states the project's licence in Debian's machine-readable copyright format: every
# file under Expat (MIT), in the very words of the LICENSE file at the root of the tree.
source "$(dirname "$0")/lib.sh"
test_require dpkg-deb

deb=$1 licence_file=$2
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar --extract --to-stdout ./usr/share/doc/orvanta-clock/copyright)
[ "$(head -n1 <<<"$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    test_fail "the copyright file is not in the machine-readable format"

# paragraph FIELD VALUE: the paragraph whose first line is "FIELD: VALUE".
paragraph() { awk -v first="$1: $2" 'BEGIN { RS = "" } index($0, first "\n") == 1 { print; exit }' <<<"$copyright"; }
files_all=$(paragraph Files '*')
grep -qx 'License: Expat' <<<"$files_all" || test_fail "'Files: *' is not under Expat: $files_all"
grep -qx 'Copyright: 2026 The Orvanta clock developers' <<<"$files_all" ||
    test_fail "'Files: *' names no copyright holder: $files_all"

# The licence paragraph's text, unfolded, against LICENSE from its first paragraph after the
# copyright line on.
stated=$(paragraph License Expat | sed -e 1d -e 's/^ //' -e 's/^\.$//')
[ -n "$stated" ] || test_fail "the copyright file has no Expat licence paragraph"
expected=$(sed -n '/^Permission is hereby granted/,$p' "$licence_file")
[ "$stated" = "$expected" ] || test_fail "the Expat text differs from LICENSE:
$(diff <(echo "$expected") <(echo "$stated") || true)"
grep -qx 'Copyright (c) 2026 The Orvanta clock developers' "$licence_file" ||
    test_fail "LICENSE names no copyright holder"
echo "licence: Expat (MIT), as LICENSE states it"
