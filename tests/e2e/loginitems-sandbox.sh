#!/usr/bin/env bash
# The login-item commands of a clock run as Flatpak runs it: in a root of its own that holds
# /.flatpak-info, the program at /app/bin, $FLATPAK_ID set and its config folder in
# ~/.var/app/ID/config (a mount namespace and chroot of the program's own, so root only). Both
# commands ask the desktop portal and write nothing in the sandbox's folder or, themselves, the
# host's. PORTAL is "stand-in", the tests' own portal, which also shows what it was asked, or
# "real", xdg-desktop-portal as the session bus starts it (skipped where it is not installed):
# with GNOME's backend it writes the host's entry, which starts the program through flatpak run,
# and removes it again; without a backend that offers Background, the notices say it did not
# answer. With "stand-in-late" the stand-in answers only when the test lets it, and meanwhile, and
# under the notice that follows, a panel sends the tray menu's opposite command over D-Bus, which
# held input does not stop: neither reaches the portal, and the one notice tells the final state.
# Usage: loginitems-sandbox.sh PROGRAM [stand-in|stand-in-late|real]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$(readlink -f "$1") portal=${2:-stand-in}
case "$portal" in
stand-in | stand-in-late | real) ;;
*) test_fail "usage: $0 PROGRAM [stand-in|stand-in-late|real]" ;;
esac
test_require unshare mount chroot
[ "$(id -u)" -eq 0 ] || test_skip "only root may make the program a root of its own"
if [ "$portal" = real ]; then
    [ -x /usr/libexec/xdg-desktop-portal ] || test_skip "xdg-desktop-portal is not installed"
fi
e2e_edition "$program"
app_id=$(edition_id "$edition_year")
e2e_isolate_environment
export XDG_CONFIG_DIRS="$e2e_tmp/no-system-config"
e2e_start_xvfb
e2e_start_window_manager
# GNOME's portal backend serves the desktop of that name.
[ "$portal" = stand-in ] || export XDG_CURRENT_DESKTOP=GNOME
e2e_start_session_bus

if [ "$portal" != real ]; then
    answering=()
    [ "$portal" = stand-in ] || answering=(--answer-on-usr1)
    /usr/bin/python3 "$(dirname "$0")/../loginitems/background-portal.py" 0 "${answering[@]}" \
        >"$e2e_tmp/portal.log" 2>&1 &
    portal_pid=$!
    e2e_pids+=("$portal_pid")
    e2e_wait_until 20 grep -qsx ready "$e2e_tmp/portal.log" || test_fail "the stand-in portal did not start"
fi
[ "$portal" != stand-in-late ] || e2e_start_tray_host

# As Flatpak sets them for the program inside.
sandbox_config="$HOME/.var/app/$app_id/config"
mkdir -p "$sandbox_config"
cat >"$e2e_tmp/in-sandbox" <<'SCRIPT'
#!/bin/sh
# in-sandbox ROOT TMP PROGRAM APP_ID: runs PROGRAM as /app/bin/NAME in a root of its own on a
# tmpfs, holding the system's folders and /tmp, with the X server's and the buses' sockets.
# Flatpak's marks go with it: /.flatpak-info names the app and its instance, and the instance's
# bwrapinfo.json in the runtime folder names the sandbox's process, which xdg-desktop-portal 1.20
# reads before it answers.
exec unshare --mount --propagation unchanged sh -ec '
    root=$1 tmp=$2 program=$3 app_id=$4 name=$(basename "$3") instance=$$
    mkdir -p "$XDG_RUNTIME_DIR/.flatpak/$instance"
    printf "{\"child-pid\": %s}\n" $$ >"$XDG_RUNTIME_DIR/.flatpak/$instance/bwrapinfo.json"
    # Fails where "/" is no mount point (a chroot); the mounts above it belong to its maker then.
    mount --make-rprivate / 2>/dev/null || true
    mount -t tmpfs -o mode=755 tmpfs "$root"
    for folder in usr etc var opt proc dev sys run bin sbin lib lib32 lib64 libx32; do
        if [ -L "/$folder" ]; then
            ln -s "$(readlink "/$folder")" "$root/$folder"
        elif [ -d "/$folder" ]; then
            mkdir "$root/$folder"
            mount --rbind "/$folder" "$root/$folder"
        fi
    done
    # Not recursive: the new root, mounted below the test folder, stays out of itself.
    mkdir -p "$root/tmp" "$root$tmp" "$root/app/bin"
    mount --bind /tmp "$root/tmp"
    case "$tmp" in /tmp/*) ;; *) mount --bind "$tmp" "$root$tmp" ;; esac
    touch "$root/app/bin/$name"
    mount --bind "$program" "$root/app/bin/$name"
    printf "[Application]\nname=%s\n\n[Instance]\ninstance-id=%s\n" "$app_id" "$instance" \
        >"$root/.flatpak-info"
    exec chroot "$root" "/app/bin/$name"' sh "$@"
SCRIPT
chmod +x "$e2e_tmp/in-sandbox"
mkdir "$e2e_tmp/root"
printf '#!/bin/sh\nFLATPAK_ID=%s XDG_CONFIG_HOME=%s exec "%s" "%s" "%s" "%s" "%s"\n' \
    "$app_id" "$sandbox_config" "$e2e_tmp/in-sandbox" "$e2e_tmp/root" "$e2e_tmp" "$program" \
    "$app_id" >"$e2e_tmp/clock"
chmod +x "$e2e_tmp/clock"

# A day before the event, so that no event-begun notice stands in the way.
e2e_launch "$e2e_tmp/clock" "$(e2e_time_from_event -86400)"
window=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "the clock window did not appear"
[ -e "/proc/$e2e_pid/root/.flatpak-info" ] || test_fail "the program does not run in its sandbox"
source "$(dirname "$0")/menus.sh"

nothing_written() {
    [ ! -e "$sandbox_config/autostart" ] || test_fail "the sandbox's own folder holds: $(ls -A "$sandbox_config/autostart")"
    [ ! -e "$HOME/.config/autostart" ] || test_fail "the program wrote on the host: $(ls -A "$HOME/.config/autostart")"
}

# requested AUTOSTART: the stand-in's last request asked for AUTOSTART, named the program as
# flatpak run starts it inside the sandbox, and gave a reason when it asked to be started.
requested() {
    grep '^request ' "$e2e_tmp/portal.log" | tail -n1 | cut -d' ' -f2- | /usr/bin/python3 -c '
import json, sys
options = json.load(sys.stdin)["options"]
sys.exit(not (options["autostart"] == (sys.argv[1] == "true")
              and options["commandline"] == [sys.argv[2]]
              and bool(options.get("reason")) == options["autostart"]))' "$1" "$edition_name" ||
        test_fail "the portal was asked otherwise: $(grep '^request ' "$e2e_tmp/portal.log")"
}

if [ "$portal" = real ]; then
    # Debian 12's portal offers Background only with a backend that has it
    # (xdg-desktop-portal-gnome); without one it cannot answer.
    interfaces=$(gdbus introspect --session --dest org.freedesktop.portal.Desktop \
        --object-path /org/freedesktop/portal/desktop 2>&1) || test_fail "xdg-desktop-portal did not start: $interfaces"
    if ! grep -q 'interface org.freedesktop.portal.Background ' <<<"$interfaces"; then
        silent="Clock runs in a sandbox, and the desktop portal did not answer its request."
        choose_command 1 "Clock could not be set to run at startup." "$silent"
        choose_command 2 "Clock could not be stopped from running at startup." "$silent"
        nothing_written
        echo "PASS"
        exit 0
    fi
    # The user's yes, given beforehand where the desktop's question would record it.
    gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
        --object-path /org/freedesktop/impl/portal/PermissionStore \
        --method org.freedesktop.impl.portal.PermissionStore.SetPermission \
        background true background "$app_id" "['yes']" >/dev/null || test_fail "the permission store did not answer"
    host_entry="$HOME/.config/autostart/$app_id.desktop"
    choose_command 1 "Clock will now run at startup"
    grep -qxF "Exec=flatpak run --command=$edition_name $app_id" "$host_entry" ||
        test_fail "the portal wrote on the host: $(cat "$host_entry" 2>&1)"
    [ ! -e "$sandbox_config/autostart" ] || test_fail "the sandbox's own folder holds: $(ls -A "$sandbox_config/autostart")"
    choose_command 2 "Clock will no longer run at startup"
    [ ! -e "$host_entry" ] || test_fail "the portal left the host's entry: $(cat "$host_entry")"
    echo "PASS"
    exit 0
fi

requests_are() { [ "$(grep -c '^request ' "$e2e_tmp/portal.log")" -eq "$1" ]; }
earlier_requests=0

if [ "$portal" = stand-in-late ]; then
    e2e_wait_until 20 e2e_has_tray_item || test_fail "the tray icon did not register with the tray host"
    pick_command 1
    e2e_wait_until 10 requests_are 1 || test_fail "Run at Startup did not ask the portal"
    e2e_tray_menu choose "Don't Run at Startup" || test_fail "the tray menu did not take the click while the portal was asked"
    kill -USR1 "$portal_pid"
    e2e_wait_until 10 e2e_notice_shows "Clock will now run at startup" || {
        e2e_accessible_objects >&2
        test_fail "the notice does not tell the one command that ran"
    }
    e2e_tray_menu choose "Don't Run at Startup" || test_fail "the tray menu did not take the click under the notice"
    check_notice "Clock will now run at startup"
    sleep 1
    ! notice_window >/dev/null || test_fail "another notice followed: $(e2e_accessible_objects)"
    requests_are 1 || test_fail "a command chosen meanwhile asked the portal: $(grep '^request ' "$e2e_tmp/portal.log")"
    requested true
    nothing_written
    earlier_requests=1
fi

choose_command 1 "Clock will now run at startup"
requested true
nothing_written
choose_command 2 "Clock will no longer run at startup"
requested false
nothing_written
requests_are $((earlier_requests + 2)) || test_fail "the portal was asked more than once a command"
e2e_running "$e2e_pid" || test_fail "the program ended"
echo "PASS"
