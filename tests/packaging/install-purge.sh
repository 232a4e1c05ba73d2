# Usage: install-purge.sh DEB
# Installs the package with apt-get as a user would, starts the installed 2016 clock ten times
# as at login (tests/e2e/first-start.sh), then once more under a fresh Xvfb server, runs its
# run-at-startup command from the window's menu and checks that the autostart entry names the
# installed program and shows the launcher's name and icon, then purges the package and checks
# that every file it installed is gone while the user's own entry stays. It changes the machine,
# so it runs only with ORVANTA_PACKAGE_TEST=1.
source "$(dirname "$0")/lib.sh"

if [ "${ORVANTA_PACKAGE_TEST:-}" != 1 ]; then
    test_skip "installs into /usr; set ORVANTA_PACKAGE_TEST=1 to run it"
fi
deb=$(realpath "$1")
package=$(dpkg-deb --field "$deb" Package)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo --non-interactive "$@"
    fi
}
if [ "$(id -u)" -ne 0 ] && ! sudo --non-interactive true 2>/dev/null; then
    test_skip "installing needs root or password-less sudo"
fi

installed() { dpkg-query --show --showformat='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed; }
purge() {
    as_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "$package" </dev/null >&2
}

source "$(dirname "$0")/../e2e/lib.sh"
# Whatever happens, the machine is left without the package.
packaging_cleanup() {
    e2e_cleanup
    if installed; then
        purge || true
    fi
}
trap packaging_cleanup EXIT

installed && test_note "$package was installed before the test; it is reinstalled, then purged"

# The package's files, and those of its directories that do not exist yet: all must go with it.
package_paths() { dpkg-deb --fsys-tarfile "$deb" | tar --list | sed -e 's:^\./:/:' -e '/^\/$/d'; }
mapfile -t package_files < <(package_paths | grep -v '/$')
new_directories=()
while read -r directory; do
    [ -e "$directory" ] || new_directories+=("$directory")
done < <(package_paths | sed -n 's:/$::p')

as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "$deb" </dev/null >&2 || test_fail "apt-get could not install ${deb##*/}"
installed || test_fail "$package is not installed after apt-get install"
for file in "${package_files[@]}"; do
    [ -f "$file" ] || test_fail "$file is missing after the install"
done

# The installed 2016 clock, before its event so that the only notice is the confirmation.
program=/usr/bin/$(edition_program 2016)
launcher=/usr/share/applications/$(edition_id 2016).desktop
# First starts of the installed clock as at login, on this machine (minimal-root.sh does the same
# in a minimal Debian root).
bash "$(dirname "$0")/../e2e/first-start.sh" "$program" 10 ||
    test_fail "the installed clock did not show its first window at every first start"
e2e_isolate_environment
# The launchers are found where a desktop looks for them: the package's under /usr/share.
export XDG_DATA_HOME="$HOME/.local/share" XDG_DATA_DIRS=/usr/local/share:/usr/share
e2e_start_xvfb
e2e_start_window_manager
e2e_launch "$program" "2016-02-27 10:00:00"
window=$(e2e_wait_for_window "$e2e_pid" 20) || test_fail "the installed clock showed no window"

window_class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = ".*", "\(.*\)"$/\1/p')
[ "$window_class" = "$(desktop_entry_value "$launcher" StartupWMClass)" ] ||
    test_fail "window class '$window_class' is not the launcher's StartupWMClass"

# Run at Startup is the first command of the window's menu.
xdotool mousemove --window "$window" 10 10 click 3
sleep 0.5
xdotool key Down Return
notice_open() {
    local candidate
    for candidate in $(e2e_visible_windows "$e2e_pid"); do
        [ "$(e2e_window_kind "$candidate")" = dialog ] && return 0
    done
    return 1
}
notice_closed() { ! notice_open; }
e2e_wait_until 10 notice_open || test_fail "no confirmation notice after Run at Startup"
xdotool key Return
e2e_wait_until 10 notice_closed || test_fail "the confirmation notice did not close"

shopt -s nullglob
entries=("$XDG_CONFIG_HOME"/autostart/*.desktop)
[ ${#entries[@]} -eq 1 ] || test_fail "expected one autostart entry, found ${#entries[@]}"
entry=${entries[0]}
exec_line=$(desktop_entry_value "$entry" Exec)
[ "$exec_line" = "$program" ] || [ "$exec_line" = "\"$program\"" ] ||
    test_fail "the autostart entry's Exec is '$exec_line', not $program"
# The login screen's list and the application menu show the clock alike.
for key in Name Icon; do
    entry_value=$(desktop_entry_value "$entry" "$key")
    launcher_value=$(desktop_entry_value "$launcher" "$key")
    [ -n "$launcher_value" ] && [ "$entry_value" = "$launcher_value" ] ||
        test_fail "the autostart entry's $key '$entry_value' is not the launcher's '$launcher_value'"
done

clock_ended() { ! e2e_running "$e2e_pid"; }
xdotool windowactivate --sync "$window" key ctrl+q
e2e_wait_until 10 clock_ended || test_fail "Ctrl+Q did not end the clock"

purge || test_fail "apt-get could not purge $package"
status=$(dpkg-query --show --showformat='${db:Status-Status}' "$package" 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] ||
    test_fail "$package is '$status' after the purge"
for path in "${package_files[@]}" "${new_directories[@]}"; do
    [ ! -e "$path" ] && [ ! -L "$path" ] || test_fail "$path is left after the purge"
done
[ -f "$entry" ] || test_fail "the purge removed the user's own autostart entry"
echo "package: installed, ran, registered $program at startup, purged (${#package_files[@]} files)"
