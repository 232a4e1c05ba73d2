#!/usr/bin/env bash
# First starts as at login: a fresh X server, openbox started at the same moment as the program
# (a window manager that is starting up can lose a window shown meanwhile), a fresh home and so a
# fresh font cache, and only PATH, LANG, DISPLAY and HOME in the environment. Each start must map
# the event-begun notice or the clock window.
# Usage: first-start.sh PROGRAM STARTS [fresh-system-font-cache]
# With fresh-system-font-cache the machine's own font cache (which fontconfig, run as root, writes
# to) is emptied before each start and put back at the end: only for machines that may be changed.
source "$(dirname "$0")/lib.sh"
program=$1 starts=$2 font_cache_mode=${3:-}
[ -x "$program" ] || e2e_fail "no program at $program"
e2e_require Xvfb openbox xdotool
readonly system_font_cache=/var/cache/fontconfig

restore_system_font_cache() {
    if [ -d "$e2e_tmp/saved-font-cache" ]; then
        rm -rf "$system_font_cache"
        mv "$e2e_tmp/saved-font-cache" "$system_font_cache"
    fi
}
if [ "$font_cache_mode" = fresh-system-font-cache ] && [ -d "$system_font_cache" ]; then
    cp -a "$system_font_cache" "$e2e_tmp/saved-font-cache"
    trap 'restore_system_font_cache; e2e_cleanup' EXIT
fi

stop_desktop() {
    local i
    for ((i = ${#e2e_pids[@]} - 1; i >= 0; i--)); do
        e2e_stop "${e2e_pids[i]}"
    done
    e2e_pids=()
}

shown_after=()
for ((start = 1; start <= starts; start++)); do
    home="$e2e_tmp/home-$start"
    mkdir -p "$home"
    [ ! -d "$e2e_tmp/saved-font-cache" ] || find "$system_font_cache" -mindepth 1 -delete
    # Written by Xvfb as it starts: the last server's number must not be read for this one's.
    rm -f "$e2e_tmp/display"
    e2e_start_xvfb
    openbox --sm-disable >"$e2e_tmp/openbox.log" 2>&1 &
    e2e_pids+=($!)
    began=$(date +%s%N)
    env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" HOME="$home" \
        "$program" >"$e2e_tmp/stdout.log" 2>"$e2e_tmp/stderr.log" </dev/null &
    e2e_pid=$!
    e2e_pids+=("$e2e_pid")
    e2e_wait_until 20 e2e_has_visible_window "$e2e_pid" ||
        e2e_fail "start $start of $starts: neither the notice nor the window was mapped within 20 s"
    shown_after+=($((($(date +%s%N) - began) / 1000000)))
    ! grep -q 'cannot show' "$e2e_tmp/stderr.log" ||
        e2e_fail "start $start of $starts: the program said it cannot show its window"
    stop_desktop
done
e2e_note "milliseconds from start to the first mapped window: ${shown_after[*]}"
echo "PASS"
