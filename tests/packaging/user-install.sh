#!/usr/bin/env bash
# Usage: user-install.sh BUILD_DIR
# An install from source into a home, as a user makes it: the launchers start the installed clock
# at once, with the install's bin folder not on PATH (as ~/.local/bin is not until the next login),
# also from a prefix whose path has characters that Exec must quote. The uninstall target then
# leaves the home as it was: the installed files and the folders the install made are gone, a
# folder that was there stays, also after cpack, an install into the build folder and one under
# a DESTDIR have run in between; a file changed since the install stays. An install under a
# DESTDIR is uninstalled under the same DESTDIR. As root, the install leaves the build folder's
# records to their owner.
source "$(dirname "$0")/../e2e/lib.sh"
build=$1
test_require desktop-file-validate gio cpack dpkg-shlibdeps
e2e_isolate_environment
# What the clocks cache (fontconfig's lists of fonts, where the system's are out of date) is not
# the install's to take away: it goes outside the homes compared.
export XDG_CACHE_HOME="$e2e_tmp/cache"
e2e_start_xvfb
# A session bus, as a desktop has: without one, dbus-launch (where installed) would start one
# and note it in the home.
e2e_start_bus

readonly manifest="$build/install_manifest.txt" record="$build/install_record.txt"

# The pid of the running program at the given path, if any.
process_running() {
    local entry
    for entry in /proc/[0-9]*; do
        if [ "$(readlink "$entry/exe" 2>/dev/null)" = "$1" ]; then
            echo "${entry#/proc/}"
            return 0
        fi
    done
    return 1
}

# install_as_root_keeps_owners PREFIX: as root, the build's lists of what was installed, owned by
# someone else as after a build by a user, keep that owner through the install.
install_into() {
    local prefix=$1 owner marker
    if [ "$(id -u)" -eq 0 ]; then
        owner=$(stat -c %u:%g "$manifest")
        chown nobody "$manifest" "$record"
        marker="$e2e_tmp/before-install"
        touch "$marker"
    fi
    cmake --install "$build" --prefix "$prefix" >"$e2e_tmp/install.log" 2>&1 ||
        test_fail "the install failed: $(cat "$e2e_tmp/install.log")"
    if [ "$(id -u)" -eq 0 ]; then
        local taken
        taken=$(find "$build" -newer "$marker" -user root ! -path "$build/Testing/*" -print)
        chown "$owner" "$manifest" "$record"
        [ -z "$taken" ] || test_fail "the install as root left files of root's in the build folder: $taken"
    fi
}

check_prefix() {
    local prefix=$1 home before edition program launcher path pid window
    home=$(dirname "$prefix")
    mkdir -p "$prefix/share"
    before=$(cd "$home" && find . | sort)
    install_into "$prefix"
    for edition in 2016 2015; do
        program="orvanta-clock-$edition"
        launcher="$prefix/share/applications/org.orvanta.Clock$edition.desktop"
        path=$(realpath "$prefix/bin/$program")
        report=$(desktop-file-validate "$launcher" 2>&1) || test_fail "$launcher: $report"
        PATH=/usr/bin:/bin gio launch "$launcher" >"$e2e_tmp/gio.log" 2>&1 ||
            test_fail "gio launch $launcher failed: $(cat "$e2e_tmp/gio.log")"
        e2e_wait_until 20 process_running "$path" >/dev/null ||
            test_fail "the launcher did not start $path: $(grep Exec "$launcher")"
        pid=$(process_running "$path")
        e2e_pids+=("$pid")
        window=$(e2e_wait_for_window "$pid" 30) || test_fail "$program started from its launcher shows no window"
        test_note "$program from $launcher: pid $pid, window $window"
        e2e_stop "$pid"
    done
    if [ "${2:-}" = --installs-between ]; then
        installs_between
    fi
    uninstall
    [ "$(cd "$home" && find . | sort)" = "$before" ] || test_fail "uninstalling left the home changed:
$(diff <(echo "$before") <(cd "$home" && find . | sort) || true)"
}

uninstall() {
    cmake --build "$build" --target uninstall >"$e2e_tmp/uninstall.log" 2>&1 ||
        test_fail "the uninstall target failed: $(cat "$e2e_tmp/uninstall.log")"
}

# The installs a packager and the checks make from the same build: none of them is what the
# uninstall removes. The one under a DESTDIR is uninstalled there.
installs_between() {
    local staged="$e2e_tmp/staged" stage
    stage=$(mktemp -d "$build/tests/packaging/stage-XXXXXX")
    cpack --config "$build/CPackConfig.cmake" -B "$e2e_tmp/cpack" >"$e2e_tmp/cpack.log" 2>&1 ||
        test_fail "cpack failed: $(tail -n 20 "$e2e_tmp/cpack.log")"
    cmake --install "$build" --prefix "$stage" >"$e2e_tmp/stage.log" 2>&1 ||
        test_fail "the install into the build folder failed: $(cat "$e2e_tmp/stage.log")"
    rm -rf "$stage"
    DESTDIR=$staged cmake --install "$build" --prefix /usr >"$e2e_tmp/staged.log" 2>&1 ||
        test_fail "the install under a DESTDIR failed: $(cat "$e2e_tmp/staged.log")"
    DESTDIR=$staged cmake -P "$build/uninstall.cmake" >"$e2e_tmp/staged.log" 2>&1 ||
        test_fail "the uninstall under a DESTDIR failed: $(cat "$e2e_tmp/staged.log")"
    [ ! -e "$staged" ] || test_fail "the uninstall under a DESTDIR left: $(find "$staged" -type f)"
}

# A file that the user changed after the install is theirs now.
check_changed_file_stays() {
    local prefix="$HOME/.local" launcher left
    install_into "$prefix"
    launcher="$prefix/share/applications/org.orvanta.Clock2016.desktop"
    echo "Hidden=true" >>"$launcher"
    uninstall
    left=$(find "$HOME/.local" -type f)
    [ "$left" = "$launcher" ] || test_fail "the uninstall should have kept $launcher alone, kept: $left"
    rm -r "$prefix"
}

# The uninstall where it strayed: each case sets up a folder of its own, the uninstall runs, and
# the folder holds what the row says (its paths, sorted). An install over an earlier one keeps the
# folders the first made; a record that names a file outside the prefix, also by way of .., and an
# installed folder put back as a symlink to files alike lose nothing; a prefix with a semicolon,
# which would split CMake's lists of paths, is refused before anything is copied.
case_reinstall() {
    install_into "$1/p"
    install_into "$1/p"
}
# record_victim FOLDER NAME: a file of the user's, FOLDER/victim, named NAME in the record,
# before its folders, while the prefix is still there.
record_victim() {
    echo "the user's" >"$1/victim"
    sed -i "1a file $(sha256sum <"$1/victim" | cut -d' ' -f1) $2" "$record"
}
case_outside_prefix() {
    install_into "$1/p"
    record_victim "$1" "$1/victim"
}
case_dot_dot() {
    install_into "$1/p"
    record_victim "$1" "$1/p/../victim"
}
case_semicolon() {
    ! cmake --install "$build" --prefix "$1/p;q" >"$e2e_tmp/install.log" 2>&1 ||
        test_fail "an install into a prefix with a semicolon went ahead"
    grep -q "semicolon" "$e2e_tmp/install.log" ||
        test_fail "the install did not say why: $(cat "$e2e_tmp/install.log")"
}
case_symlinked_folder() {
    install_into "$1/p"
    mv "$1/p/share/applications" "$1/elsewhere"
    ln -s ../../elsewhere "$1/p/share/applications"
}
check_uninstall_cases() {
    local name left folder held
    while IFS='|' read -r -u 3 name left; do
        folder="$e2e_tmp/cases/$name"
        mkdir -p "$folder"
        "case_${name//-/_}" "$folder"
        uninstall
        held=$(cd "$folder" && find . -mindepth 1 | sed 's|^\./||' | sort | xargs)
        [ "$held" = "$left" ] || test_fail "uninstall, $name: the folder holds '$held', not '$left':
$(cat "$e2e_tmp/uninstall.log")"
    done 3<<'EOF'
reinstall|
outside-prefix|victim
dot-dot|victim
semicolon|
symlinked-folder|elsewhere elsewhere/org.orvanta.Clock2015.desktop elsewhere/org.orvanta.Clock2016.desktop p p/share p/share/applications
EOF
}

check_uninstall_cases
check_prefix "$HOME/.local" --installs-between
check_changed_file_stays
# (Not %, which Exec writes as %%: GLib looks for the program under the path with %% in it.)
check_prefix "$e2e_tmp/Dan's \"apps\" \$HOME/.local"
echo "PASS"
