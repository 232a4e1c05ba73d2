# Usage: check-metainfo.sh PREFIX
# Each edition's AppStream metainfo is valid and describes the launcher and program installed
# beside it.
source "$(dirname "$0")/lib.sh"
test_require appstreamcli

prefix=$1
for edition in "${editions[@]}"; do
    id=$(edition_id "$edition")
    metainfo="$prefix/share/metainfo/$id.metainfo.xml"
    [ -f "$metainfo" ] || test_fail "no metainfo at $metainfo"
    appstreamcli validate --no-net --explain "$metainfo" >&2 || test_fail "$metainfo is not valid"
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
