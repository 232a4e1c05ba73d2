# Usage: check-icons.sh PREFIX SIZE...
# Each edition's icon is installed as a scalable SVG and as a PNG of exactly each given size.
source "$(dirname "$0")/lib.sh"
test_require file

prefix=$1
shift
hicolor="$prefix/share/icons/hicolor"
for edition in "${editions[@]}"; do
    id=$(edition_id "$edition")
    svg="$hicolor/scalable/apps/$id.svg"
    file --brief "$svg" | grep -q 'SVG' || test_fail "$svg is not an SVG image"
    for size in "$@"; do
        png="$hicolor/${size}x${size}/apps/$id.png"
        [ -f "$png" ] || test_fail "no icon at $png"
        actual=$(png_size "$png")
        [ "$actual" = "${size}x${size}" ] || test_fail "$png is '${actual:-not a PNG}'"
    done
done
echo "icons: ${#editions[@]} editions in $# sizes"
