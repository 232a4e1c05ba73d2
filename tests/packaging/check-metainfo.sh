# Usage: check-metainfo.sh PREFIX
# Each edition's AppStream metainfo is valid and describes the launcher and program installed
# beside it.
source "$(dirname "$0")/lib.sh"
test_require appstreamcli

prefix=$1
# The project has no web page: a packager who has one passes ORVANTA_HOMEPAGE_URL. Without it,
# AppStream 1.0 warns of the missing homepage, which is all it may say (0.16 knows no such check).
appstream_version=$(appstreamcli --version | sed -n 's/^AppStream version: //p')
homepage_check=()
if [ "$(printf '1.0\n%s\n' "$appstream_version" | sort -V | head -n1)" = 1.0 ]; then
    homepage_check=(--override url-homepage-missing=info)
fi
for edition in "${editions[@]}"; do
    id=$(edition_id "$edition")
    metainfo="$prefix/share/metainfo/$id.metainfo.xml"
    [ -f "$metainfo" ] || test_fail "no metainfo at $metainfo"
    overrides=()
    grep -q '<url type="homepage">' "$metainfo" || overrides=("${homepage_check[@]}")
    appstreamcli validate --no-net --explain "${overrides[@]}" "$metainfo" >&2 ||
        test_fail "$metainfo is not valid"
    grep -q "<developer id=\"[a-z]*\.[a-z.]*\">" "$metainfo" ||
        test_fail "$metainfo names no developer by id"
    grep -q "<id>$id</id>" "$metainfo" || test_fail "$metainfo: id is not $id"
    grep -q '<project_license>MIT</project_license>' "$metainfo" ||
        test_fail "$metainfo does not state the MIT licence"
    grep -q '<metadata_license>FSFAP</metadata_license>' "$metainfo" ||
        test_fail "$metainfo does not state its own licence, FSFAP"
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
    [ -f "$prefix/share/applications/$launchable" ] ||
        test_fail "$metainfo: launchable '$launchable' is not installed"
    binary=$(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$metainfo")
    [ -x "$prefix/bin/$binary" ] || test_fail "$metainfo: binary '$binary' is not installed"
done
echo "metainfo: ${#editions[@]} valid"
