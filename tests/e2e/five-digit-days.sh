#!/usr/bin/env bash
# A clock that has fallen back to 1970 counts five-digit days, and the window, still of the size
# fixed at launch, shows them whole: checked on the screen's own pixels.
# Usage: five-digit-days.sh PROGRAM
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1
test_require python3
# Xvfb keeps its screen in a file there, which the picture is read from.
e2e_open_desktop "$program" -fbdir "$e2e_tmp"

# Days "1dd11" and hours (and minutes) "11": every text begins and ends with the same digit. With
# digits of one width a (as in every desktop's sans font) and w the ink of one "1", the days' ink
# is 4a + w wide and that of the hours a + w, so at least two and a half times as wide. Cut to its
# field, it would be barely wider than the hours.
case "$edition_name" in
orvanta-clock-2015) days=16511 fields=3 ;;
orvanta-clock-2016) days=16811 fields=2 ;;
esac
e2e_launch "$program" "$(e2e_time_from_event $((-(days * 86400 + 11 * 3600 + 11 * 60 + 30))))"
window=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "no window appeared"
[ "$(e2e_window_kind "$window")" = normal ] || test_fail "the first window is not the clock window"
read -r width height <<<"$(e2e_window_size "$window")"
[ "$(e2e_size_hints "$window")" = "$width $height $width $height" ] ||
    test_fail "the window's size is not fixed"
line=$(e2e_interval_lines | head -n1)
e2e_is "$(e2e_interval_of "$line") > ($days * 86400 + 11 * 3600 + 11 * 60)" ||
    test_fail "the program did not start in 1970: $line"
# The pointer, which Xvfb draws into its screen, goes out of the way.
xdotool mousemove 0 0

read -r left top < <(xwininfo -id "$window" |
    awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF } END { print x, y }')
picture=$e2e_tmp/window.png
# Fields stand at least a layout spacing apart; digits within one are closer.
ink() { python3 "$(dirname "$0")/window-ink.py" "$e2e_tmp/Xvfb_screen0" "$left" "$top" "$width" "$height" 12 "$picture"; }
has_all_fields() { [ "$(ink | wc -l)" -eq "$fields" ]; }
keep_picture() {
    local kept="${TMPDIR:-/tmp}/$edition_name-five-digit-days.png"
    cp "$picture" "$kept"
    test_note "the window as it was: $kept"
}
e2e_wait_until 10 has_all_fields || { keep_picture; test_fail "the digits row does not show $fields fields: $(ink | paste -s -d ' ')"; }
sleep 0.5
mapfile -t inks < <(ink)
test_note "window $width x $height; ink of each field (left, width): ${inks[*]}"
read -r days_left days_width <<<"${inks[0]}"
read -r hours_left hours_width <<<"${inks[1]}"
read -r last_left last_width <<<"${inks[$((fields - 1))]}"
[ "$days_left" -ge 4 ] && [ $((width - last_left - last_width)) -ge 4 ] ||
    { keep_picture; test_fail "the digits reach the window's edge"; }
e2e_is "$days_width >= 2.4 * $hours_width" ||
    { keep_picture; test_fail "the days ($days_width px) are cut: not 2.5 times as wide as the hours ($hours_width px)"; }
if [ "$fields" -eq 3 ]; then
    e2e_is "$last_width - $hours_width <= 2 && $hours_width - $last_width <= 2" ||
        { keep_picture; test_fail "the minutes' ink ($last_width px) differs from the hours' ($hours_width px)"; }
fi
echo "PASS"
