# Usage: check-deb.sh DEB VERSION ICON_SIZE...
# The package's control data: the project's version, Depends computed from the binaries, no
# maintainer scripts, and exactly the files that the install rules name.
source "$(dirname "$0")/lib.sh"
test_require dpkg-deb

deb=$1 version=$2
shift 2
icon_sizes=("$@")
field() { dpkg-deb --field "$deb" "$1"; }

[ "$(field Package)" = orvanta-clock ] || test_fail "package is named '$(field Package)'"
[ "$(field Version)" = "$version" ] || test_fail "version '$(field Version)', not '$version'"
depends=$(field Depends)
# Debian 13 renamed Qt's core library package for its 64-bit time_t (the t64 suffix).
for library in libc6 'libstdc\+\+6' 'libqt6core6(t64)?' libqt6gui6 libqt6widgets6; do
    [[ $depends =~ (^|[ ,])$library([ ,]|$) ]] || test_fail "Depends lacks $library: '$depends'"
done

control=$(mktemp -d)
trap 'rm -rf "$control"' EXIT
dpkg-deb --control "$deb" "$control"
extra=$(find "$control" -mindepth 1 ! -name control ! -name md5sums -printf '%f ')
[ -z "$extra" ] || test_fail "unexpected control files: $extra"

expected=(
    ./usr/share/doc/orvanta-clock/changelog.gz
    ./usr/share/doc/orvanta-clock/copyright
)
for edition in "${editions[@]}"; do
    id=$(edition_id "$edition")
    program=$(edition_program "$edition")
    expected+=(
        "./usr/bin/$program"
        "./usr/share/applications/$id.desktop"
        "./usr/share/metainfo/$id.metainfo.xml"
        "./usr/share/man/man1/$program.1.gz"
        "./usr/share/icons/hicolor/scalable/apps/$id.svg"
    )
    for size in "${icon_sizes[@]}"; do
        expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
    done
done
actual=$(dpkg-deb --fsys-tarfile "$deb" | tar --list | grep -v '/$' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$actual" = "$wanted" ] || test_fail "files differ from the install rules:
$(diff <(echo "$wanted") <(echo "$actual") || true)"
for edition in "${editions[@]}"; do
    launcher=$(dpkg-deb --fsys-tarfile "$deb" |
        tar --extract --to-stdout "./usr/share/applications/$(edition_id "$edition").desktop")
    grep -qx "Exec=/usr/bin/$(edition_program "$edition")" <<<"$launcher" ||
        test_fail "the $edition launcher does not start /usr/bin/$(edition_program "$edition")"
done
echo "package: version $version, ${#expected[@]} files, Depends: $depends"
