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

