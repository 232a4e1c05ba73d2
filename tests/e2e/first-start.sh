#!/usr/bin/env bash
# First starts as at login: a fresh X server, openbox started at the same moment as the program
# (a window manager that is starting up can lose a window shown meanwhile), a fresh home with no
# font cache of its own, and only PATH, LANG, DISPLAY, HOME and XDG_RUNTIME_DIR (a folder of the
# test's) in the environment. Each start must map the event-begun notice or the clock window.
# Usage: first-start.sh PROGRAM STARTS [ROOT]
# With ROOT, a Debian root with the program installed and /proc, /dev and /sys mounted, the program
# runs chrooted there (as root), and that root's own font cache is emptied before each start too;
# there it has no runtime folder, as on a minimal system (Qt makes one in that root's /tmp).
source "$(dirname "$0")/lib.sh"
program=$1 starts=$2 root=${3:-}
[ -x "$root$program" ] || test_fail "no program at $root$program"
test_require Xvfb openbox xdotool

stop_desktop() {
    local i
    for ((i = ${#e2e_pids[@]} - 1; i >= 0; i--)); do
        e2e_stop "${e2e_pids[i]}"
    done
    e2e_pids=()
}

shown_after=()
for ((start = 1; start <= starts; start++)); do
    if [ -n "$root" ]; then
        home=/tmp/first-start-home-$start runtime=
        find "$root/var/cache/fontconfig" -mindepth 1 -delete 2>/dev/null || true
    else
        home=$e2e_tmp/home-$start runtime=$e2e_tmp/runtime-$start
        mkdir -m 700 "$runtime"
    fi
    mkdir -p "$root$home"
    e2e_start_xvfb
    # Openbox writes its log under its home's .cache: a throwaway one of its own.
    HOME="$e2e_tmp/openbox-home" openbox --sm-disable >"$e2e_tmp/openbox.log" 2>&1 &
    e2e_pids+=($!)
    began=$(date +%s%N)
    # Each command execs the next, so that the one process id is the program's.
    command=(env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" HOME="$home")
    [ -z "$runtime" ] || command+=(XDG_RUNTIME_DIR="$runtime")
    command+=("$program")
    [ -z "$root" ] || command=(chroot "$root" "${command[@]}")
    "${command[@]}" >"$e2e_tmp/stdout.log" 2>"$e2e_tmp/stderr.log" </dev/null &
    e2e_pid=$!
    e2e_pids+=("$e2e_pid")
    e2e_wait_until 20 e2e_has_visible_window "$e2e_pid" ||
        test_fail "start $start of $starts: neither the notice nor the window was mapped within 20 s"
    shown_after+=($((($(date +%s%N) - began) / 1000000)))
    ! grep -q 'cannot show' "$e2e_tmp/stderr.log" ||
        test_fail "start $start of $starts: the program said it cannot show its window"
    stop_desktop
done
test_note "milliseconds from start to the first mapped window: ${shown_after[*]}"
echo "PASS"
