# Helpers for end-to-end tests that drive a real program under a fresh Xvfb server, as a user
# would. Sourced by the test scripts; every test gets its own server, home and runtime directory,
# and everything it started is stopped on exit.

source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
e2e_support_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)

e2e_pids=()
e2e_tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-e2e.XXXXXX")

e2e_running() { kill -0 "$1" 2>/dev/null && [ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" != Z ]; }

e2e_ended() { ! e2e_running "$1"; }

# Stops a child, and first what it started in turn (a bus's activated services, the portals among
# them): TERM (and CONT, should a test have stopped it), then KILL if it is still there after five
# seconds.
e2e_stop() {
    local tries child
    for child in $(pgrep -P "$1" 2>/dev/null); do
        e2e_stop "$child"
    done
    kill -TERM "$1" 2>/dev/null || return 0
    kill -CONT "$1" 2>/dev/null || true
    for ((tries = 0; tries < 50; tries++)); do
        e2e_running "$1" || break
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

e2e_cleanup() {
    # Last started first: the programs go before the server they are connected to.
    local i
    for ((i = ${#e2e_pids[@]} - 1; i >= 0; i--)); do
        e2e_stop "${e2e_pids[i]}"
    done
    # A file system that a killed peer mounted in the test's folder (the document portal's, in the
    # runtime folder) outlives it.
    local point
    while read -r point; do
        fusermount3 -u -z "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || true
    done < <(awk -v folder="$e2e_tmp/" 'index($2, folder) == 1 { print $2 }' /proc/self/mounts)
    rm -rf "$e2e_tmp"
}
trap e2e_cleanup EXIT

# What a failed test shows besides its reason: the program's standard error and the windows.
test_on_failure() {
    if [ -s "$e2e_tmp/stderr.log" ]; then
        echo "--- program's standard error:" >&2
        cat "$e2e_tmp/stderr.log" >&2
    fi
    if [ -n "${DISPLAY:-}" ]; then
        echo "--- windows on $DISPLAY:" >&2
        xwininfo -root -tree 2>&1 | grep -v '(has no name): ()' >&2 || true
    fi
}

# e2e_wait_until SECONDS COMMAND...: polls COMMAND every 0.1 s; fails when it is still false.
e2e_wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# A private environment: throwaway home, config, cache and runtime directories, UTC, no session bus
# (until e2e_start_session_bus starts one of its own), no desktop settings inherited from whoever
# runs the tests. The cache is named because Mesa's shader cache, which the desktop portal's GTK
# backend fills, takes the home from the password database, not from HOME.
e2e_isolate_environment() {
    export HOME="$e2e_tmp/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
    export XDG_RUNTIME_DIR="$e2e_tmp/runtime"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    export TZ=UTC LC_ALL=C.UTF-8
    unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_SCALE_FACTOR \
        SESSION_MANAGER XDG_CURRENT_DESKTOP XDG_SESSION_TYPE \
        DESKTOP_SESSION FAKETIME LD_PRELOAD QT_LINUX_ACCESSIBILITY_ALWAYS_ON
    # An address that libdbus and GDBus cannot use: with none at all, where dbus-x11 is installed,
    # they would start a bus through the X server, and write its address into the home.
    export DBUS_SESSION_BUS_ADDRESS=disabled:
}

# Starts a fresh Xvfb on a free display number and points DISPLAY at it; arguments go to Xvfb.
e2e_start_xvfb() {
    test_require Xvfb xdotool xwininfo xprop
    local ready="$e2e_tmp/display"
    # Made empty here, not by the background job: a look before that job runs finds an old number
    # or no file.
    : >"$ready"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset "$@" 3>"$ready" \
        >"$e2e_tmp/xvfb.log" 2>&1 &
    e2e_pids+=($!)
    e2e_wait_until 20 grep -q '^[0-9]' "$ready" || test_fail "Xvfb did not start: $(cat "$e2e_tmp/xvfb.log")"
    export DISPLAY=":$(head -n1 "$ready")"
}

# Starts weston on its headless backend, a Wayland compositor with no screen, and points
# WAYLAND_DISPLAY at it; skips where weston or Qt's Wayland platform is not installed.
e2e_start_weston() {
    test_require weston
    local plugin_dir
    plugin_dir=$(find /usr/lib -path '*/qt6/plugins/platforms' -type d 2>/dev/null | head -n1)
    [ -n "$plugin_dir" ] && compgen -G "$plugin_dir/libqwayland-*.so" >/dev/null ||
        test_skip "qt6-wayland is not installed"
    weston --backend=headless-backend.so --socket=orvanta-wayland --idle-time=0 \
        >"$e2e_tmp/weston.log" 2>&1 &
    e2e_pids+=($!)
    e2e_wait_until 20 test -S "$XDG_RUNTIME_DIR/orvanta-wayland" ||
        test_fail "weston did not start: $(cat "$e2e_tmp/weston.log")"
    export WAYLAND_DISPLAY=orvanta-wayland
}

# Openbox announces itself before it has read its theme and set up its desktops; the work area is
# among the last things it publishes, so a window mapped after that is managed at once.
e2e_window_manager_running() {
    local root
    root=$(xprop -root _NET_SUPPORTING_WM_CHECK _OB_THEME _NET_WORKAREA 2>/dev/null)
    grep -q '^_NET_SUPPORTING_WM_CHECK(WINDOW)' <<<"$root" && grep -q '^_OB_THEME(' <<<"$root" &&
        grep -q '^_NET_WORKAREA(' <<<"$root"
}

# Starts openbox, the window manager that enforces size hints and sends close requests.
e2e_start_window_manager() {
    test_require openbox
    openbox --sm-disable >"$e2e_tmp/openbox.log" 2>&1 &
    e2e_pids+=($!)
    e2e_wait_until 20 e2e_window_manager_running || test_fail "openbox did not start"
}

# xfwm4 publishes its work area once it manages the screen.
e2e_xfwm4_running() {
    local root
    root=$(xprop -root _NET_SUPPORTING_WM_CHECK _NET_WORKAREA 2>/dev/null)
    grep -q '^_NET_SUPPORTING_WM_CHECK(WINDOW)' <<<"$root" && grep -q '^_NET_WORKAREA(' <<<"$root"
}

# Starts xfwm4, Xfce's window manager, without its compositor: a second window manager, which places
# a new window that carries no position hint at the screen's centre.
e2e_start_xfwm4() {
    test_require xfwm4
    xfwm4 --compositor=off >"$e2e_tmp/xfwm4.log" 2>&1 &
    e2e_pids+=($!)
    e2e_wait_until 20 e2e_xfwm4_running || test_fail "xfwm4 did not start: $(cat "$e2e_tmp/xfwm4.log")"
}

# Starts a private session bus of the test's own and points DBUS_SESSION_BUS_ADDRESS at it.
e2e_start_bus() {
    test_require dbus-daemon gdbus
    local address="$e2e_tmp/bus-address"
    # Made here, as in e2e_start_xvfb: the first look may come before the background job runs.
    : >"$address"
    # Its socket in the test's folder, not /tmp: a case that kills the bus leaves nothing behind.
    dbus-daemon --session --address="unix:dir=$e2e_tmp" --nofork --nopidfile --print-address=3 \
        3>"$address" >"$e2e_tmp/dbus.log" 2>&1 &
    e2e_pids+=($!)
    e2e_wait_until 20 grep -q . "$address" || test_fail "the session bus did not start"
    export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$address")
}

# Skips the test where no session bus could start an accessibility bus, or it cannot be read.
e2e_require_accessibility_bus() {
    [ -e /usr/share/dbus-1/services/org.a11y.Bus.service ] || test_skip "at-spi2-core is not installed"
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || test_skip "python3-pyatspi is not installed"
}

# Starts a private session bus, so that the program's accessibility tree (AT-SPI, which screen
# readers use) can be read back: the only way to see a widget's text from outside the program.
e2e_start_session_bus() {
    e2e_require_accessibility_bus
    e2e_start_bus
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# The address of the accessibility bus that the session bus starts on demand.
e2e_accessibility_bus() {
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.a11y.Bus.GetAddress | sed -n "s/^('\(.*\)',)\$/\1/p"
}

# e2e_accessible_objects [PID]: the accessibility tree of PID (by default the launched program)
# as a screen reader reads it, "role<TAB>name<TAB>description<TAB>states" a line.
e2e_accessible_objects() {
    /usr/bin/python3 "$e2e_support_dir/atspi-reader.py" tree "${1:-$e2e_pid}" 2>/dev/null || true
}

# e2e_notice_shows TEXT [REASON]: a notice is open, as a screen reader sees it: exactly TEXT, and
# REASON below it if given (else no further text), and one button, "OK".
e2e_notice_shows() {
    local objects text
    # The notice and what lies within it: everything from the alert on.
    objects=$(e2e_accessible_objects | sed -n '/^alert\t/,$p' | cut -f1,2)
    [ -n "$objects" ] || return 1
    for text in "$@"; do
        grep -qxF "label	$text" <<<"$objects" || return 1
    done
    [ "$(grep -c '^label	.' <<<"$objects")" -eq $# ] &&
        [ "$(grep -c '^button	' <<<"$objects")" -eq 1 ] &&
        grep -qxF "button	OK" <<<"$objects"
}

# Prints the shared object that libfaketime installs, or nothing.
e2e_faketime_library() {
    local library
    for library in /usr/lib/*/faketime/libfaketimeMT.so.1 /usr/lib/faketime/libfaketimeMT.so.1; do
        if [ -e "$library" ]; then
            echo "$library"
            return
        fi
    done
}

# e2e_launch PROGRAM [START_TIME]: starts PROGRAM with its standard error in $e2e_tmp/stderr.log
# (or where e2e_stderr names); with START_TIME ("2016-02-27 10:00:00", UTC) the program's system
# clock starts there and runs on at the normal rate, while its monotonic clock, which Qt's timers
# use, stays real. An LD_PRELOAD given with the call is kept. Sets e2e_pid.
e2e_launch() {
    local program=$1 start=${2:-} stderr=${e2e_stderr:-$e2e_tmp/stderr.log}
    [ -x "$program" ] || test_fail "no program at $program"
    if [ -n "$start" ]; then
        local library
        library=$(e2e_faketime_library)
        [ -n "$library" ] || test_skip "libfaketime is not installed"
        # libfaketime comes before the sanitizer runtime when preloaded: tell ASan that is fine.
        # File times stay real: fontconfig, run as root, would otherwise rewrite the machine's font
        # cache with shifted times and make every Qt program on it rescan all fonts.
        env LD_PRELOAD="$library${LD_PRELOAD:+:$LD_PRELOAD}" FAKETIME="@$start" FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 \
            ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
            "$program" >"$e2e_tmp/stdout.log" 2>"$stderr" </dev/null &
    else
        "$program" >"$e2e_tmp/stdout.log" 2>"$stderr" </dev/null &
    fi
    e2e_pid=$!
    e2e_pids+=("$e2e_pid")
}

# Starts the tests' own StatusNotifier tray host on the session bus, which records in
# $e2e_tmp/watcher.log each tray item that registers with it.
e2e_start_tray_host() {
    /usr/bin/python3 "$e2e_support_dir/../accessibility/sni-watcher.py" >"$e2e_tmp/watcher.log" 2>&1 &
    e2e_pids+=($!)
    e2e_wait_until 20 grep -qsx ready "$e2e_tmp/watcher.log" || test_fail "the tray host did not start"
}

# The bus name of the tray item that registered last with that host; empty before one did.
e2e_tray_item() { sed -n 's/^registered //p' "$e2e_tmp/watcher.log" | tail -n1; }

e2e_has_tray_item() { [ -n "$(e2e_tray_item)" ]; }

# e2e_tray_menu choose LABEL | activate: sends that tray item what a StatusNotifier panel sends
# for a click on the entry LABEL of its menu, or for a left click on the icon.
e2e_tray_menu() { /usr/bin/python3 "$e2e_support_dir/tray-menu.py" "$1" "$(e2e_tray_item)" "${@:2}"; }

# Visible top-level windows of process $1, one id a line.
e2e_visible_windows() { xdotool search --onlyvisible --pid "$1" 2>/dev/null || true; }

# Only with a window id: given anything else, xwininfo waits for a click to pick a window.
e2e_window_viewable() {
    [[ $1 =~ ^(0x[0-9a-fA-F]+|[0-9]+)$ ]] && xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

e2e_window_gone() { ! e2e_window_viewable "$1"; }

e2e_has_visible_window() { [ -n "$(e2e_visible_windows "$1")" ]; }

# e2e_wait_for_window PID SECONDS: waits for the first visible window of PID and prints its id.
e2e_wait_for_window() {
    e2e_wait_until "$2" e2e_has_visible_window "$1" || return 1
    e2e_visible_windows "$1" | head -n1
}

# Hexadecimal ids, as xwininfo prints them, of every window the process $1 owns.
e2e_window_ids_hex() {
    local id
    for id in $(xdotool search --pid "$1" 2>/dev/null); do
        printf '0x%x\n' "$id"
    done
}

# True when one of the program's windows sits inside the window tree of the tray (X11) whose
# process is $tray_pid.
e2e_icon_docked() {
    local tray_window ids
    ids=$(e2e_window_ids_hex "$e2e_pid")
    [ -n "$ids" ] || return 1
    for tray_window in $(xdotool search --pid "$tray_pid" 2>/dev/null); do
        xwininfo -tree -id "$tray_window" 2>/dev/null | awk '{ print $1 }' | grep -qxF "$ids" && return 0
    done
    return 1
}

# "dialog" for a transient dialog such as a notice, "normal" for a main window.
e2e_window_kind() {
    local types
    types=$(xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null)
    case "$types" in
    *_NET_WM_WINDOW_TYPE_DIALOG*) echo dialog ;;
    *_NET_WM_WINDOW_TYPE_NORMAL*) echo normal ;;
    *) echo other ;;
    esac
}

# Prints "WIDTH HEIGHT" of the window's own area.
e2e_window_size() {
    xwininfo -id "$1" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w, h }'
}

# Prints "MINW MINH MAXW MAXH" from the window's size hints (empty fields where a hint is missing).
e2e_size_hints() {
    xprop -id "$1" WM_NORMAL_HINTS | awk '
        /minimum size:/ { minw = $(NF - 2); minh = $NF }
        /maximum size:/ { maxw = $(NF - 2); maxh = $NF }
        END { print minw, minh, maxw, maxh }'
}

# Lines "interval: ..." that the program has written so far.
e2e_interval_lines() { grep ' interval: ' "$e2e_tmp/stderr.log" || true; }

e2e_interval_line_count() { e2e_interval_lines | wc -l; }

e2e_has_interval_lines() { [ "$(e2e_interval_line_count)" -ge "$1" ]; }

# e2e_check_log_line LINE PROGRAM_NAME PID: the platform log's form, a millisecond timestamp and
# a "name[pid:tid]" prefix before the message.
e2e_check_log_line() {
    local pattern="^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} $2\[$3:[0-9]+\] interval: -?[0-9]+\.[0-9]{6}$"
    [[ $1 =~ $pattern ]] || test_fail "log line not in the expected form: '$1'"
}

# The number after "interval: " in a log line.
e2e_interval_of() { echo "${1##* interval: }"; }

# Milliseconds since the epoch of a log line's timestamp (the program runs in UTC); the seconds
# apart, since before 1970 the milliseconds count on from a negative second.
e2e_timestamp_ms() { echo $(($(date -u -d "${1:0:19}" +%s) * 1000 + 10#${1:20:3})); }

e2e_has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# e2e_close_window WINDOW: closes the window as a user does with Alt+F4: the window manager sends it
# a close request. The keys go only once the window has the focus, and again if a busy machine lost
# them; a window that refuses to close stays open.
e2e_close_window() {
    local attempt
    for attempt in 1 2 3; do
        timeout 5 xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
        e2e_wait_until 5 e2e_has_focus "$1" || continue
        xdotool key --clearmodifiers alt+F4
        e2e_wait_until 3 e2e_window_gone "$1" && return 0
    done
    return 0
}

# e2e_quit WINDOW: chooses Quit from the keyboard (Ctrl+Q, where no desktop names other keys) once
# the window has the focus, as a user does; true once the program has ended.
e2e_quit() {
    timeout 5 xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    e2e_wait_until 5 e2e_has_focus "$1" || return 1
    xdotool key --clearmodifiers ctrl+q
    e2e_wait_until 10 e2e_ended "$e2e_pid"
}

# awk as a calculator for the decimal numbers of the log: e2e_is "$a > 0".
e2e_is() { awk "BEGIN { exit !($1) }"; }
