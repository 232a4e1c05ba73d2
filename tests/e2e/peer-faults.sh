#!/usr/bin/env bash
# A peer of the clock that is stopped, silent, gone or changed under it costs the user at most a
# bounded wait: whatever the peer does, the window comes, its menu opens, the ticks keep coming
# every 15 s and Quit ends the clock. Each case starts a headless desktop (Xvfb, openbox, a private
# session bus), the peer, the clock, does to the peer what the case names, and checks those four.
# SETTINGS adds what a desktop gives the clock: "screen-reader" (accessibility on), "gtk3" or
# "portal-theme" (GNOME's platform themes for Qt); "plain" gives nothing.
# Usage: peer-faults.sh PROGRAM PEER FAULT [SETTINGS]
#   PEER: x-server, window-manager, session-bus, accessibility-bus, session-manager (xsm),
#   input-method (ibus), x11-tray (trayer), sni-host (a StatusNotifierWatcher), portal
#   (xdg-desktop-portal), system-log (a socket in place of /dev/log), standard-error (a pipe),
#   autostart-fs (a FUSE file system on the autostart folder), screens.
#   FAULT: absent (ended before the clock starts), stopped-before (SIGSTOP before the clock
#   starts), stopped-while (SIGSTOP once its window is up), dies (SIGKILL then), silent (a
#   stand-in that takes what it is sent and never answers: the system log, standard error),
#   added (screens: a second monitor).
source "$(dirname "$0")/../support/lib.sh"
if [ "$2" = session-manager ]; then
    # xsm listens in /tmp/.ICE-unix, which it makes: the case runs with a /tmp of its own.
    test_in_private_tmp /tmp/.ICE-unix "$0" "$@"
elif [ "$2/$3" = x-server/dies ]; then
    # A killed X server leaves its socket in /tmp/.X11-unix, and its lock: the same.
    test_in_private_tmp /tmp/.X11-unix "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1 peer=$2 fault=$3 settings=${4:-plain}
e2e_open_desktop "$program"
e2e_start_bus
bus_pid=${e2e_pids[-1]}

case "$settings" in
plain) ;;
screen-reader)
    e2e_require_accessibility_bus
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    ;;
gtk3 | portal-theme)
    theme=$([ "$settings" = gtk3 ] && echo gtk3 || echo xdgdesktopportal)
    plugin_dir=$(find /usr/lib -path '*/qt6/plugins/platformthemes' -type d 2>/dev/null | head -n1)
    [ -n "$plugin_dir" ] && compgen -G "$plugin_dir/libq${theme}.so" >/dev/null ||
        test_skip "Qt's $theme platform theme is not installed"
    export QT_QPA_PLATFORMTHEME=$theme XDG_CURRENT_DESKTOP=GNOME
    ;;
*) test_fail "unknown settings $settings" ;;
esac

# The peer's process, stopped or killed by the case; empty where the case brings its own.
peer_pid=

start_x11_tray() {
    test_require trayer
    trayer --edge top --align right --widthtype request --height 24 >"$e2e_tmp/trayer.log" 2>&1 &
    peer_pid=$!
    e2e_pids+=("$peer_pid")
    tray_ready() { xdotool search --classname trayer >/dev/null 2>&1; }
    e2e_wait_until 20 tray_ready || test_fail "trayer did not start: $(cat "$e2e_tmp/trayer.log")"
}

start_sni_host() {
    : >"$e2e_tmp/watcher.log"
    /usr/bin/python3 "$(dirname "$0")/../accessibility/sni-watcher.py" >"$e2e_tmp/watcher.log" 2>&1 &
    peer_pid=$!
    e2e_pids+=("$peer_pid")
    e2e_wait_until 10 grep -q '^ready$' "$e2e_tmp/watcher.log" ||
        test_fail "the tray host did not start: $(cat "$e2e_tmp/watcher.log")"
}

start_input_method() {
    test_require ibus-daemon
    export QT_IM_MODULE=ibus GTK_IM_MODULE=ibus XMODIFIERS=@im=ibus
    ibus-daemon --panel=disable --xim >"$e2e_tmp/ibus.log" 2>&1 &
    peer_pid=$!
    e2e_pids+=("$peer_pid")
    ibus_ready() { compgen -G "$HOME/.config/ibus/bus/*" >/dev/null; }
    e2e_wait_until 20 ibus_ready || test_fail "ibus did not start: $(cat "$e2e_tmp/ibus.log")"
}

# The desktop portal, as the session bus starts it on the first question.
start_portal() {
    [ -x /usr/libexec/xdg-desktop-portal ] || test_skip "xdg-desktop-portal is not installed"
    export XDG_CURRENT_DESKTOP=GNOME
    portal_ready() {
        gdbus introspect --session --dest org.freedesktop.portal.Desktop \
            --object-path /org/freedesktop/portal/desktop >/dev/null 2>&1
    }
    e2e_wait_until 30 portal_ready || test_fail "the portal did not start"
    peer_pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.portal.Desktop |
        sed -n 's/^(uint32 \([0-9]*\),)$/\1/p')
    [ -n "$peer_pid" ] || test_fail "no process owns the portal's name"
    # The bus started it, not the test: ended with the rest, stopped or not.
    e2e_pids+=("$peer_pid")
}

start_session_manager() {
    test_require xsm smproxy iceauth
    export SM_SAVE_DIR="$e2e_tmp/sessions"
    mkdir -p "$SM_SAVE_DIR"
    # xsm's one program notes the address it was started with, which the clock is started with.
    cat >"$e2e_tmp/note-address" <<EOF
#!/bin/sh
echo \$\$ >"$e2e_tmp/note-address.pid"
printf '%s\n' "\$SESSION_MANAGER" >"$e2e_tmp/session-manager"
exec sleep 600
EOF
    chmod +x "$e2e_tmp/note-address"
    printf '%s\n' "$e2e_tmp/note-address" >"$HOME/.xsmstartup"
    xsm >"$e2e_tmp/xsm.log" 2>&1 &
    peer_pid=$!
    e2e_pids+=("$peer_pid")
    # xsm ended by a signal leaves its socket behind, named by its process id.
    trap 'e2e_cleanup; [ ! -S "/tmp/.ICE-unix/$peer_pid" ] || rm -f "/tmp/.ICE-unix/$peer_pid"' EXIT
    e2e_wait_until 20 test -s "$e2e_tmp/session-manager" || test_fail "xsm did not start: $(cat "$e2e_tmp/xsm.log")"
    e2e_pids+=("$(cat "$e2e_tmp/note-address.pid")")
    SESSION_MANAGER=$(cat "$e2e_tmp/session-manager")
    export SESSION_MANAGER
}

# The accessibility bus's own dbus-daemon, which at-spi-bus-launcher, the owner of org.a11y.Bus,
# starts on the first question.
accessibility_bus_pid() {
    local launcher
    [ -n "$(e2e_accessibility_bus)" ] || return 1
    launcher=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID org.a11y.Bus | sed -n 's/^(uint32 \([0-9]*\),)$/\1/p')
    [ -n "$launcher" ] && pgrep -n -x dbus-daemon -P "$launcher"
}

# The system log, where the clock writes each tick: a socket in place of /dev/log, in a mount
# namespace of the clock's own. "silent" fills the socket's queue first and never reads, as a
# stopped journal whose queue other programs filled; the reader keeps what it read in a file.
start_system_log() {
    [ "$(id -u)" -eq 0 ] || test_skip "a stand-in for /dev/log needs a mount namespace, tried only as root"
    test_require unshare
    : >"$e2e_tmp/log-socket.log"
    /usr/bin/python3 "$(dirname "$0")/log-socket.py" "$e2e_tmp/log-socket" "$1" "$e2e_tmp/syslog.txt" \
        >"$e2e_tmp/log-socket.log" 2>&1 &
    peer_pid=$!
    e2e_pids+=("$peer_pid")
    e2e_wait_until 10 grep -q '^ready$' "$e2e_tmp/log-socket.log" ||
        test_fail "the stand-in system log did not start: $(cat "$e2e_tmp/log-socket.log")"
    # /dev of the clock's namespace: links to every device of the machine's, and the stand-in as
    # the log.
    namespace_setup="mkdir -p '$e2e_tmp/dev' && mount --rbind /dev '$e2e_tmp/dev' &&
        mount -t tmpfs devlinks /dev && for entry in '$e2e_tmp'/dev/*; do ln -s \"\$entry\" /dev/; done &&
        ln -sf '$e2e_tmp/log-socket' /dev/log"
}

# The autostart folder on a file system of its own, in the clock's mount namespace, which the
# case stops.
start_autostart_file_system() {
    [ "$(id -u)" -eq 0 ] && [ -c /dev/fuse ] || test_skip "a FUSE mount is tried only as root"
    /usr/bin/python3 -c 'import fusepy' 2>/dev/null || test_skip "python3-fusepy is not installed"
    test_require unshare mountpoint
    mkdir -p "$XDG_CONFIG_HOME/autostart"
    namespace_setup="/usr/bin/python3 '$(cd "$(dirname "$0")" && pwd)/empty-fs.py' '$XDG_CONFIG_HOME/autostart' \
        >'$e2e_tmp/fs.log' 2>&1 & echo \$! >'$e2e_tmp/fs.pid' && for try in \$(seq 100); do
        mountpoint -q '$XDG_CONFIG_HOME/autostart' && break; sleep 0.1; done"
}

# A standard error that nobody reads, full: the clock's lines go through a FIFO to a reader that is
# stopped once the FIFO is full.
start_unread_standard_error() {
    mkfifo "$e2e_tmp/stderr.fifo"
    cat <"$e2e_tmp/stderr.fifo" >"$e2e_tmp/stderr.log" &
    peer_pid=$!
    e2e_pids+=("$peer_pid")
    e2e_stderr=$e2e_tmp/stderr.fifo
}

case "$peer/$fault" in
x-server/*) peer_pid=$(pgrep -n -x Xvfb -P $$) ;;
window-manager/*) peer_pid=$(pgrep -n -x openbox -P $$) ;;
session-bus/*) peer_pid=$bus_pid ;;
accessibility-bus/*)
    e2e_require_accessibility_bus
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    ;;
session-manager/*) start_session_manager ;;
input-method/*) start_input_method ;;
x11-tray/*) start_x11_tray ;;
sni-host/*) start_sni_host ;;
portal/*) start_portal ;;
autostart-fs/*) start_autostart_file_system ;;
system-log/silent) start_system_log fill ;;
system-log/stopped-while | system-log/dies) start_system_log read ;;
standard-error/silent) start_unread_standard_error ;;
standard-error/absent)
    # Started with standard error closed, and without libfaketime, which would open a file of its
    # own there first: past the event, the clock shows its notice first.
    printf '#!/bin/sh\nexec %q "$@" 2>&-\n' "$program" >"$e2e_tmp/launch"
    chmod +x "$e2e_tmp/launch"
    ;;
screens/*) test_require xrandr ;;
*) test_fail "unknown case $peer $fault" ;;
esac

case "$fault" in
stopped-before) kill -STOP "$peer_pid" ;;
absent) e2e_stop "$peer_pid" ;;
esac

# The clock alone in a mount namespace of its own, set up by namespace_setup, and the libraries
# that e2e_launch preloads for the clock alone.
if [ -n "${namespace_setup:-}" ]; then
    propagation=$(mount_propagation)
    {
        echo '#!/bin/bash'
        echo 'preload=$LD_PRELOAD'
        echo 'unset LD_PRELOAD'
        printf 'exec unshare --mount --propagation %q bash -c %q "$preload" %q "$@"\n' "$propagation" \
            "$namespace_setup && LD_PRELOAD=\$0 exec \"\$@\"" "$program"
    } >"$e2e_tmp/launch"
    chmod +x "$e2e_tmp/launch"
    program=$e2e_tmp/launch
fi
if [ "$peer/$fault" = standard-error/absent ]; then
    e2e_launch "$e2e_tmp/launch"
else
    e2e_launch "$program" "$(e2e_time_from_event -86400)"
fi
started=$SECONDS
if [ "$peer/$fault" = x-server/stopped-before ]; then
    # Nothing can be shown without it: the clock waits for it, and says so once.
    e2e_wait_until 10 grep -q ': the display server does not answer: waiting for it$' \
        "$e2e_tmp/stderr.log" || test_fail "standard error does not say that the display waits"
    kill -CONT "$peer_pid"
fi
window=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "no window within $((SECONDS - started)) s"
test_note "window after $((SECONDS - started)) s"
if [ "$peer/$fault/$settings" = portal/stopped-before/portal-theme ]; then
    # Qt's portal theme would wait D-Bus's 25 s for the portal's settings before the window.
    grep -q ': the desktop portal does not answer: ' "$e2e_tmp/stderr.log" ||
        test_fail "standard error does not say that the portal does not answer"
fi
if [ "$peer" = autostart-fs ]; then
    peer_pid=$(cat "$e2e_tmp/fs.pid")
    e2e_pids+=("$peer_pid")
    grep -q " $XDG_CONFIG_HOME/autostart fuse" "/proc/$e2e_pid/mounts" || test_fail "the autostart folder is not mounted"
fi
if [ "$peer/$fault" = standard-error/absent ]; then
    # What the clock writes as its standard error goes nowhere, not into a file it opened later.
    [ "$(readlink "/proc/$e2e_pid/fd/2")" = /dev/null ] ||
        test_fail "standard error is $(readlink "/proc/$e2e_pid/fd/2"), not /dev/null"
    menu=window
    source "$(dirname "$0")/menus.sh"
    e2e_wait_until 10 notice_window >/dev/null || test_fail "no event notice"
    xdotool windowactivate --sync "$(notice_window)" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers Return
    e2e_wait_until 10 window_count_is 1 || test_fail "Return did not dismiss the notice"
    window=$(e2e_visible_windows "$e2e_pid")
else
    e2e_wait_until 20 e2e_has_interval_lines 1 || test_fail "no first tick"
fi

if [ "$peer/$fault" = standard-error/silent ]; then
    /usr/bin/python3 -c '
import errno, fcntl, os, sys
fd = os.open(sys.argv[1], os.O_WRONLY | os.O_NONBLOCK)
fcntl.fcntl(fd, 1031, 4096)  # F_SETPIPE_SZ: the smallest pipe, full sooner
try:
    while True:
        os.write(fd, b"#" * 4096 + b"\n")
except BlockingIOError:
    pass
print("full", flush=True)
os.kill(int(sys.argv[2]), 19)  # SIGSTOP to the reader, now that the pipe is full
fd2 = os.open(sys.argv[1], os.O_WRONLY | os.O_NONBLOCK)
try:
    while True:
        os.write(fd2, b"#" * 4096 + b"\n")
except BlockingIOError:
    pass
' "$e2e_tmp/stderr.fifo" "$peer_pid" || test_fail "could not fill standard error"
fi

if [ "$peer/$fault" = window-manager/stopped-while ]; then
    # The keys go where the focus is: the window manager gives it to the window, before it stops.
    e2e_wait_until 10 e2e_has_focus "$window" || test_fail "the window did not get the focus"
fi
case "$fault" in
stopped-while | dies)
    if [ "$peer" = accessibility-bus ]; then
        peer_pid=$(accessibility_bus_pid) && [ -n "$peer_pid" ] || test_fail "no accessibility bus to stop"
        # Not the test's child: ended with the rest, stopped or not, or it would outlive the test.
        e2e_pids+=("$peer_pid")
    fi
    kill -"$([ "$fault" = dies ] && echo KILL || echo STOP)" "$peer_pid"
    if [ "$peer/$fault" = x-server/dies ]; then
        # Nothing is left to show the clock on: it ends, saying so.
        e2e_wait_until 10 e2e_ended "$e2e_pid" || test_fail "the clock did not end with its X server"
        status=0
        wait "$e2e_pid" || status=$?
        test_note "exit status $status; standard error: $(grep -v ' interval: ' "$e2e_tmp/stderr.log" || true)"
        [ "$status" -ne 0 ] || test_fail "exit status 0 without its X server"
        echo "PASS"
        exit 0
    fi
    ;;
added) xrandr --setmonitor orvanta-second 640/160x480/120+1280+0 none >/dev/null 2>&1 || test_skip "the X server cannot add a monitor" ;;
esac

if [ "$peer/$fault" = x-server/stopped-while ]; then
    # Nothing can be drawn while the X server is stopped, and Qt waits for it; once it answers
    # again the clock does too. Stopped past one tick, and short of the 20 s a tick may be late.
    sleep 16
    kill -CONT "$peer_pid"
fi
# Ticks keep time: two more, each within 20 s of the one before.
ticks_before=$(e2e_interval_line_count)
if [ "$peer/$fault" = standard-error/absent ]; then
    : # no line to count: the menu and Quit below show that the clock runs
elif [ "$peer" = standard-error ]; then
    sleep 20
    test_note "the clock's main thread waits in: $(cat "/proc/$e2e_pid/wchan" 2>/dev/null)"
else
    e2e_wait_until 40 e2e_has_interval_lines $((ticks_before + 2)) || test_fail "fewer than two ticks in 40 s: $(e2e_interval_lines)"
fi
previous=
while read -r line; do
    now=$(e2e_timestamp_ms "$line")
    [ -z "$previous" ] || [ $((now - previous)) -le 20000 ] || test_fail "a tick came $((now - previous)) ms after the one before"
    previous=$now
done < <(e2e_interval_lines | tail -n +"$((ticks_before > 0 ? ticks_before : 1))" | sed 's/^[^0-9]*//')

if [ "$peer" = autostart-fs ]; then
    # Run at Startup, on the stopped file system: a notice comes, in a bounded time.
    menu=window
    source "$(dirname "$0")/menus.sh"
    pick_command 1
    e2e_wait_until 20 notice_window >/dev/null || test_fail "no notice 20 s after Run at Startup"
    if [ "$settings" = screen-reader ] && [ "$fault" = stopped-while ]; then
        reads_timed_out() { e2e_accessible_objects | grep -q '^label	.* could not be changed: Connection timed out\.'; }
        e2e_wait_until 10 reads_timed_out || test_fail "the notice does not say the folder did not answer: $(e2e_accessible_objects | grep '^label')"
    fi
    test_note "the notice: $(e2e_accessible_objects | cut -f1,2 | grep label)"
    xdotool key --clearmodifiers Return
fi
# A tick as the system log takes it, in the form syslog(3) gives it.
logged_tick() {
    grep -qE "^<13>[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} ${edition_name:0:15}[^[]*\[$e2e_pid\]: interval: " "$1"
}
if [ "$peer/$fault" = system-log/stopped-while ]; then
    logged_tick "$e2e_tmp/syslog.txt" || test_fail "no tick in the system log: $(cat "$e2e_tmp/syslog.txt")"
elif [ "$peer/$fault" = system-log/dies ]; then
    # The log starts again, as a restarted journal does: the next ticks reach it.
    rm -f "$e2e_tmp/log-socket"
    : >"$e2e_tmp/log-socket.log"
    /usr/bin/python3 "$(dirname "$0")/log-socket.py" "$e2e_tmp/log-socket" read "$e2e_tmp/syslog-again.txt" \
        >"$e2e_tmp/log-socket.log" 2>&1 &
    e2e_pids+=($!)
    e2e_wait_until 10 grep -q '^ready$' "$e2e_tmp/log-socket.log" || test_fail "the system log did not start again"
    e2e_wait_until 40 logged_tick "$e2e_tmp/syslog-again.txt" || test_fail "no tick reached the system log that started again"
fi
source "$(dirname "$0")/menus.sh"
# The menu opens over the window with the right button; the window need not be active, and a
# stopped window manager would never make it so.
open_menu() {
    local x y
    if [ "$peer/$fault" = window-manager/stopped-while ]; then
        # A stopped openbox holds every button press on a window it manages (its click-to-focus
        # grab), in every program: the keyboard opens the menu.
        xdotool key shift+F10
        e2e_wait_until 5 window_count_is $((shown_windows + 1)) || test_fail "Shift+F10 opened no menu"
        return
    fi
    read -r x y <<<"$(window_middle "$window")"
    xdotool mousemove "$x" "$y"
    press_right_button
    e2e_wait_until 5 window_count_is $((shown_windows + 1)) || test_fail "the right button opened no menu"
    xdotool mouseup 3
}
shown_windows=$(e2e_visible_windows "$e2e_pid" | wc -l)
open_menu
if [ "$peer/$fault" = standard-error/silent ]; then
    # The reader comes back: the lines written from now on arrive, on time.
    xdotool key Escape
    kill -CONT "$peer_pid"
    ticks_before=$(e2e_interval_line_count)
    e2e_wait_until 40 e2e_has_interval_lines $((ticks_before + 1)) || test_fail "no tick once standard error was read again"
    open_menu
fi
# Quit, the menu's last command.
xdotool key Up Return
e2e_wait_until 10 e2e_ended "$e2e_pid" || test_fail "Quit did not end the clock"
status=0
wait "$e2e_pid" || status=$?
[ "$status" -eq 0 ] || test_fail "exit status $status after Quit"
others=$(grep -v -e ' interval: ' -e '^#' "$e2e_tmp/stderr.log" || true)
test_note "standard error besides the ticks: $others"
[ -z "$others" ] || [ "$(wc -l <<<"$others")" -eq 1 ] || test_fail "more than one line besides the ticks"
echo "PASS"
