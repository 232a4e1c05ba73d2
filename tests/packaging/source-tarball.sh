# Usage: source-tarball.sh SOURCE_DIR NAME
# The release's source tarball (the dist target's script), made twice, the second time by a user
# whose git configuration asks for other file modes and line ends: the same bytes both times, a
# checksum file that sha256sum accepts, and exactly the committed files, under NAME/.
source "$(dirname "$0")/lib.sh"
test_require git gzip sha256sum tar cmake
source_dir=$1 name=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-dist.XXXXXX")
trap 'rm -rf "$work"' EXIT

make_tarball() {
    cmake -DSOURCE_DIR="$source_dir" -DNAME="$name" -DOUTPUT_DIR="$1" \
        -P "$source_dir/packaging/SourceTarball.cmake" >"$1.log" 2>&1 ||
        test_fail "the source tarball was not made: $(cat "$1.log")"
}
make_tarball "$work/first"
mkdir "$work/home"
printf '[tar]\n\tumask = 0\n[core]\n\tautocrlf = true\n' >"$work/home/.gitconfig"
HOME=$work/home XDG_CONFIG_HOME=$work/home make_tarball "$work/second"

tarball=$name.tar.gz
cmp "$work/first/$tarball" "$work/second/$tarball" ||
    test_fail "two source tarballs of the same commit differ"
(cd "$work/first" && sha256sum --check --strict --quiet "$tarball.sha256") ||
    test_fail "the checksum file does not match the tarball"
tar -tzf "$work/first/$tarball" | grep -v '/$' | sort >"$work/listed"
git -C "$source_dir" ls-files | sed "s|^|$name/|" | sort >"$work/committed"
diff -u "$work/committed" "$work/listed" >&2 ||
    test_fail "the tarball does not hold exactly the committed files under $name/"
tar -tvzf "$work/first/$tarball" | awk '$1 !~ /^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x)$/' |
    grep . >&2 && test_fail "the tarball holds modes other than 644 and 755"
echo "source tarball: $(wc -l <"$work/listed") files, the same bytes twice"
