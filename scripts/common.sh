# Shared by run-clock.sh, run-tests.sh and bench/run.sh: installs what is missing, then configures
# and builds, a line per step; each tool's full output goes to a log that is named on failure.
# Sourced, not run.

project_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
step_log=$project_dir/build/steps.log

# start_log FILE: the steps from here on write their output to FILE, emptied first.
start_log() {
    step_log=$1
    mkdir -p "$(dirname "$step_log")"
    : >"$step_log"
}

# Runs a command as root: directly when we are root, else through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# step TITLE COMMAND...: prints the title, runs the command with its output in the log, and on
# failure shows the log's end and its name.
step() {
    local title=$1
    shift
    echo "$title…" >&2
    printf '\n=== %s: %s\n' "$title" "$*" >>"$step_log"
    if ! "$@" >>"$step_log" 2>&1 </dev/null; then
        echo "$title failed; the last lines of its output:" >&2
        tail -n 25 "$step_log" | sed 's/^/    /' >&2
        echo "The full output is in $step_log" >&2
        exit 1
    fi
}

# The packages named in the given lists of scripts/ (one a line, # comments).
listed_packages() {
    local list
    for list in "$@"; do
        sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$project_dir/scripts/$list"
    done
}

# Installs those of the named packages that are not installed yet; touches apt only when one is
# missing.
install_missing() {
    local package missing=()
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    # sudo asks for a password on the terminal before the output goes to the log.
    [ "$(id -u)" -eq 0 ] || sudo -v
    step "Updating the package lists" as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    step "Installing ${#missing[@]} Debian packages (${missing[*]:0:3}${missing[3]:+ …})" \
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        "${missing[@]}"
}

# ensure_packages LIST...: installs what the given lists name and is missing. packages-run.txt
# holds what building and running the clock need, packages.txt what only the tests and the
# packaging checks need besides.
ensure_packages() {
    local wanted
    mapfile -t wanted < <(listed_packages "$@")
    install_missing "${wanted[@]}"
}

# configure_and_build BUILD_DIR [CMAKE_ARGS...] [-- TARGETS...]
configure_and_build() {
    local build_dir=$1
    shift
    local cmake_args=() targets=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        cmake_args+=("$1")
        shift
    done
    [ "${1:-}" = "--" ] && shift
    targets=("$@")
    step "Configuring in ${build_dir#"$project_dir"/}" \
        cmake -S "$project_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cmake_args[@]}"
    if [ ${#targets[@]} -gt 0 ]; then
        step "Building ${targets[*]}" \
            cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]}"
    else
        step "Building everything" cmake --build "$build_dir" --parallel "$(nproc)"
    fi
}

# Prints the --propagation for an unshare --mount whose mounts must not reach the rest of the
# machine, or fails. Inside a chroot (CI's fresh root) the root folder is no mount point, so
# unshare cannot make its propagation private; there the namespace keeps it as it is, which is
# safe only when no mount the chroot sees passes mounts on to another namespace.
private_mount_propagation() {
    local propagations
    if unshare --mount --propagation private true 2>/dev/null; then
        echo private
    elif unshare --mount --propagation unchanged true 2>/dev/null &&
        propagations=$(findmnt --raw --noheadings --output PROPAGATION) &&
        ! grep -qv '^private$' <<<"$propagations"; then
        echo unchanged
    else
        return 1
    fi
}
