#!/usr/bin/env bash
# The README shows the committed picture of the clock, and that picture is still what
# scripts/screenshot.sh takes of the program now: a PNG of the same size whose pixels are the
# same but for a few (at most 1 in 200 may differ by more than 16 levels in a channel, room for
# a font's smoothing; a field moved or widened changes thousands).
# Usage: readme-picture.sh PROGRAM SOURCE_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../packaging/lib.sh"
program=$1 source_dir=$2
test_require scrot file python3
picture=docs/clock-2016.png
grep -qF "]($picture)" "$source_dir/README.md" || test_fail "the README does not show $picture"
[ -f "$source_dir/$picture" ] || test_fail "no picture at $picture"

# A skip of the script (a tool missing) is this test's skip.
status=0
"$source_dir/scripts/screenshot.sh" "$e2e_tmp/now.png" "$program" >"$e2e_tmp/screenshot.log" 2>&1 || status=$?
[ "$status" -ne "$test_skip_status" ] || exit "$test_skip_status"
[ "$status" -eq 0 ] || test_fail "scripts/screenshot.sh failed: $(cat "$e2e_tmp/screenshot.log")"

committed=$(png_size "$source_dir/$picture") now=$(png_size "$e2e_tmp/now.png")
[ -n "$now" ] || test_fail "the new picture is not a PNG"
[ "$committed" = "$now" ] ||
    test_fail "$picture is $committed, the program now $now: run scripts/screenshot.sh and commit it"
read -r differing total < <(python3 "$(dirname "$0")/picture-difference.py" "$source_dir/$picture" \
    "$e2e_tmp/now.png" 16) || test_fail "the pictures could not be compared"
[ $((differing * 200)) -le "$total" ] || test_fail "$differing of the $total pixels of $picture \
differ from the program's now: run scripts/screenshot.sh and commit it"
echo "PASS"
