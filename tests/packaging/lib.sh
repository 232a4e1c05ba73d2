# Helpers for the checks of what the project installs. Sourced by the check scripts.

source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/editions.sh"

# desktop_entry_value FILE KEY: the value of KEY in the file's [Desktop Entry] group.
desktop_entry_value() {
    awk -v key="$2" '
        /^\[/ { in_main = ($0 == "[Desktop Entry]") }
        in_main && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$1"
}

# png_size FILE: "WIDTHxHEIGHT" of a PNG image, or nothing when the file is not one.
png_size() {
    file --brief "$1" | sed -n 's/^PNG image data, \([0-9]*\) x \([0-9]*\),.*/\1x\2/p'
}

# mount_propagation: prints the --propagation for an unshare --mount whose mounts must not reach
# the host, or skips the test. Inside a chroot (a CI stage's fresh root) the root folder is no
# mount point, so unshare cannot make its propagation private; there the namespace keeps it as
# it is, which is safe only when no mount this chroot sees passes mounts on to another namespace.
mount_propagation() {
    local propagations
    if unshare --mount --propagation private true 2>/dev/null; then
        echo private
    elif ! unshare --mount --propagation unchanged true 2>/dev/null; then
        test_skip "this machine allows no mount namespace (a container without the right)"
    elif propagations=$(findmnt --raw --noheadings --output PROPAGATION) &&
        ! grep -qv '^private$' <<<"$propagations"; then
        echo unchanged
    else
        test_skip "in a chroot whose mounts propagate to other namespaces, mounts would leak out"
    fi
}
