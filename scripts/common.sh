# Shared by run-clock.sh and run-tests.sh: installs what is missing, then configures and builds.
# Sourced, not run.

project_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Runs a command as root: directly when we are root, else through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# Installs the packages of scripts/packages.txt that are not installed yet; touches apt only when
# something is missing.
ensure_packages() {
    local wanted missing=()
    mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$project_dir/scripts/packages.txt")
    for package in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing Debian packages: ${missing[*]}" >&2
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        "${missing[@]}" </dev/null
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
    cmake -S "$project_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cmake_args[@]}"
    if [ ${#targets[@]} -gt 0 ]; then
        cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]}"
    else
        cmake --build "$build_dir" --parallel "$(nproc)"
    fi
}
