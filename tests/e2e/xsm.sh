# A real X session manager, xsm, for the tests of the clock under one: sourced after lib.sh, once
# the X server runs. xsm starts the programs of its first login from ~/.xsmstartup; among them a
# note of its address, which the clock is then started with.
test_require xsm iceauth
export SM_SAVE_DIR="$e2e_tmp/sessions"
mkdir -p "$SM_SAVE_DIR"

# xsm_first_login PROGRAMS...: the first login starts PROGRAMS, and the note of the address.
xsm_first_login() {
    cat >"$e2e_tmp/note-address" <<EOF_NOTE
#!/bin/sh
echo \$\$ >"$e2e_tmp/note-address.pid"
printf '%s\n' "\$SESSION_MANAGER" >"$e2e_tmp/session-manager"
exec sleep 600
EOF_NOTE
    chmod +x "$e2e_tmp/note-address"
    printf '%s\n' "$@" "$e2e_tmp/note-address" >"$HOME/.xsmstartup"
}

# xsm ended by a signal leaves its listening socket behind, named by its process id.
xsm_pids=()
remove_xsm_sockets() {
    local pid
    for pid in "${xsm_pids[@]}"; do
        if [ -S "/tmp/.ICE-unix/$pid" ] && [ -O "/tmp/.ICE-unix/$pid" ]; then
            rm -f "/tmp/.ICE-unix/$pid"
        fi
    done
}
trap 'e2e_cleanup; remove_xsm_sockets' EXIT

xsm_window() { xdotool search --onlyvisible --name "^xsm: " 2>/dev/null | head -n1 | grep .; }

# start_xsm [ARGUMENTS...]: starts xsm and waits for its window; sets xsm_pid.
start_xsm() {
    xsm "$@" >"$e2e_tmp/xsm.log" 2>&1 &
    xsm_pid=$!
    e2e_pids+=("$xsm_pid")
    xsm_pids+=("$xsm_pid")
    e2e_wait_until 20 xsm_window >/dev/null || test_fail "xsm showed no window: $(cat "$e2e_tmp/xsm.log")"
}

# Waits for the first login's note and sets session_manager to the address it wrote. The note,
# started apart from xsm as it starts every program, is stopped with the rest.
xsm_wait_for_address() {
    e2e_wait_until 20 test -s "$e2e_tmp/session-manager" || test_fail "xsm started nothing"
    e2e_pids+=("$(cat "$e2e_tmp/note-address.pid")")
    session_manager=$(cat "$e2e_tmp/session-manager")
}
