# Usage: check-manpages.sh PREFIX
# Each installed manual page has the sections a user looks for, names the licence, and formats
# without a warning where man is installed.
source "$(dirname "$0")/lib.sh"

prefix=$1
for edition in "${editions[@]}"; do
    program=$(edition_program "$edition")
    page="$prefix/share/man/man1/$program.1.gz"
    [ -f "$page" ] || test_fail "no manual page at $page"
    source_text=$(gzip -dc "$page")
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS '"EXIT STATUS"' ENVIRONMENT FILES COPYRIGHT \
        '"SEE ALSO"'; do
        grep -qxF ".SH $section" <<<"$source_text" || test_fail "$program(1) has no section $section"
    done
    grep -q 'MIT licence' <<<"$source_text" || test_fail "$program(1) does not name the licence"
    grep -qF ".I ~/.config/autostart/$program.desktop" <<<"$source_text" ||
        test_fail "$program(1) does not name the autostart entry"
    if command -v man >/dev/null; then
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) ||
            test_fail "man cannot format $program(1): $warnings"
        [ -z "$warnings" ] || test_fail "$program(1) formats with warnings: $warnings"
    fi
done
echo "manual pages: ${#editions[@]} complete"
