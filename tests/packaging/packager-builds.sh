#!/usr/bin/env bash
# Usage: packager-builds.sh SOURCE_DIR
# The 2016 edition built twice as a distribution builds it: with CMake's default generator, the
# packager's own flags (_FORTIFY_SOURCE=3), warnings as errors off, no tests and no benchmarks,
# and no dpkg on PATH, as on Fedora or Arch; the second from a copy of the tree in another
# folder, with the licence where Arch puts it and web pages for the AppStream data. Each installs
# under DESTDIR with prefix /usr, as makepkg and rpmbuild do. The installed programs carry no
# RUNPATH, are hardened, and are the same bytes: no build path leaks into them.
source "$(dirname "$0")/lib.sh"
test_require cmake make g++ readelf

source_dir=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A PATH with every program of the system but dpkg's.
mkdir "$work/path"
for dir in /usr/local/bin /usr/bin /bin /usr/sbin /sbin; do
    for tool in "$dir"/*; do
        name=${tool##*/}
        case "$name" in dpkg*) continue ;; esac
        [ -e "$work/path/$name" ] || ln -s "$tool" "$work/path/$name"
    done
done

# The tree as a source archive holds it, in a folder of another name and depth.
mkdir -p "$work/elsewhere/source"
for entry in "$source_dir"/* "$source_dir"/.clang-format; do
    case "${entry##*/}" in build*) continue ;; esac
    cp -r "$entry" "$work/elsewhere/source/"
done

# packager_build NAME SOURCE CMAKE_ARGS...: configures, builds and installs into $work/NAME/root.
packager_build() {
    local name=$1 source=$2 build="$work/$1/build"
    shift 2
    mkdir -p "$build"
    (
        cd "$build"
        export PATH="$work/path" SOURCE_DATE_EPOCH=1766404800 CXXFLAGS="-g -O2 -D_FORTIFY_SOURCE=3"
        cmake -S "$source" -B . -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DORVANTA_WERROR=OFF \
            -DORVANTA_EDITIONS=2016 "$@" &&
            cmake --build . --parallel 2 &&
            DESTDIR="$work/$name/root" cmake --install . --prefix /usr
    ) >"$work/$name.log" 2>&1 || test_fail "the $name build failed: $(tail -n 30 "$work/$name.log")"
}
packager_build one "$source_dir"
# (example.org, a name kept for examples, stands for the packager's web pages.)
packager_build two "$work/elsewhere/source" -DORVANTA_LICENSE_DIR=share/licenses/orvanta-clock \
    -DORVANTA_HOMEPAGE_URL=https://example.org/clock -DORVANTA_SCREENSHOTS_URL=https://example.org/clock/docs

build="$work/one/build"
grep -q 'CPACK_GENERATOR "TGZ"' "$build/CPackConfig.cmake" ||
    test_fail "without dpkg the package settings still name the Debian package"
[ ! -e "$build/bench" ] || test_fail "a build without tests built the benchmarks"
[ ! -e "$build/editions/orvanta-clock-2015" ] || test_fail "ORVANTA_EDITIONS=2016 built the 2015 edition"

# The flags as the compiler got them: the packager's fortify level alone, no -Werror, and the
# hardening that the packager's flags leave open.
flags=$(grep -o '"command": "[^"]*Edition2016.cpp[^"]*"' "$build/compile_commands.json" | head -n1)
[ -n "$flags" ] || test_fail "no compile command for Edition2016.cpp"
# Control flow protection on x86, branch protection on arm64: the one this compiler takes.
echo 'int main() { return 0; }' >"$work/empty.cpp"
architecture_flags=()
for flag in -fcf-protection -mbranch-protection=standard; do
    if g++ "$flag" -o "$work/empty" "$work/empty.cpp" 2>/dev/null; then
        architecture_flags+=("$flag")
    fi
done
for expected in -D_FORTIFY_SOURCE=3 -fstack-protector-strong -fstack-clash-protection \
    "${architecture_flags[@]}" "-ffile-prefix-map=$source_dir=."; do
    grep -qF -- " $expected " <<<"$flags " || test_fail "the compiler was not given $expected: $flags"
done
for unexpected in -Werror -D_FORTIFY_SOURCE=2; do
    ! grep -qF -- " $unexpected " <<<"$flags " || test_fail "the compiler was given $unexpected: $flags"
done

# Control flow and branch protection are marked on a program only where the C library's start
# files carry the mark too (Debian 12's lack it), and each on its own architecture alone: a check
# is asked of the clock where a program built here with the same flags passes it.
unmarkable_checks=()
if command -v hardening-check >/dev/null; then
    g++ "${architecture_flags[@]}" -o "$work/empty" "$work/empty.cpp"
    # The empty program lacks what needs code to protect: it fails the other checks.
    known=$(hardening-check --help 2>&1 || true) empty=$(hardening-check "$work/empty" || true)
    for check in "cfprotection:Control flow integrity" "branchprotection:Branch Protection"; do
        option=--no${check%%:*}
        if grep -qF -- "$option" <<<"$known" && ! grep -qxF -- " ${check#*:}: yes" <<<"$empty"; then
            unmarkable_checks+=("$option")
        fi
    done
fi

for name in one two; do
    program="$work/$name/root/usr/bin/orvanta-clock-2016"
    [ -x "$program" ] || test_fail "the $name build installed no $program"
    ! readelf --dynamic "$program" | grep -E 'RUNPATH|RPATH' ||
        test_fail "the installed program of the $name build has a run path"
    if command -v hardening-check >/dev/null; then
        report=$(hardening-check "${unmarkable_checks[@]}" "$program") ||
            test_fail "hardening-check: $report"
    fi
done
cmp "$work/one/root/usr/bin/orvanta-clock-2016" "$work/two/root/usr/bin/orvanta-clock-2016" ||
    test_fail "the programs of the two builds differ: $(strings "$work/one/root/usr/bin/orvanta-clock-2016" | grep -F "$work" | head -n5)"

# Docs where GNUInstallDirs and the packager put them; Debian's own files only in its package.
[ -f "$work/one/root/usr/share/doc/orvanta-clock/LICENSE" ] || test_fail "no LICENSE in the docs' folder"
[ -f "$work/two/root/usr/share/licenses/orvanta-clock/LICENSE" ] ||
    test_fail "no LICENSE in ORVANTA_LICENSE_DIR"
for debian_file in copyright changelog.gz; do
    [ ! -e "$work/one/root/usr/share/doc/orvanta-clock/$debian_file" ] ||
        test_fail "$debian_file, a Debian package's file, was installed"
done
# The AppStream data with the packager's web pages: valid, and a picture that docs/ holds.
metainfo="$work/two/root/usr/share/metainfo/org.orvanta.Clock2016.metainfo.xml"
grep -qF '<url type="homepage">https://example.org/clock</url>' "$metainfo" ||
    test_fail "the AppStream data does not link the homepage"
picture=$(sed -n 's:.*<image>https\://example.org/clock/docs/\(.*\)</image>.*:\1:p' "$metainfo")
[ -n "$picture" ] && [ -f "$source_dir/docs/$picture" ] ||
    test_fail "the AppStream data shows no picture of docs/: '$picture'"
if command -v appstreamcli >/dev/null; then
    report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || test_fail "$metainfo: $report"
fi
echo "packager builds: two alike, $(stat -c %s "$work/one/root/usr/bin/orvanta-clock-2016") bytes, no RUNPATH, hardened"
