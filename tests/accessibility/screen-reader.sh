#!/usr/bin/env bash
# A screen reader's view of the clock, read through the accessibility bus (AT-SPI) at chosen
# instants: the window as a frame named by its title; each field's quantity in words, singular and
# plural, with no caption read on its own after it; the window's summary; a tick's
# change arriving as one name change and one summary change, with nothing sent for what stayed the
# same; the event-begun notice's text with its line breaks and its default OK button; the summary
# once the event has begun.
# Usage: screen-reader.sh PROGRAM
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"
source "$here/accessibility.sh"
source "$here/../support/editions.sh"
program=$1
e2e_edition "$program"
e2e_isolate_environment
e2e_start_session_bus
e2e_start_xvfb
e2e_start_window_manager
a11y_start_bus

# The captions under the digits, each of which the field's name already says.
captions=(days hours)
if [ "$edition_year" = 2015 ]; then
    captions+=(minutes)
fi

# a11y_countdown LEAD FIELDS SUMMARY CHANGED_FIELD SUMMARY_AFTER: launches the program LEAD
# seconds before the event, reads the window, the fields' names ("|" between them) and the
# window's summary, then watches the first timer tick, 15 s later, change one field and the
# summary, and nothing else.
a11y_countdown() {
    local lead=$1 fields=$2 summary=$3 changed=$4 summary_after=$5 field caption
    e2e_launch "$program" "$(e2e_time_from_event -"$lead")"
    e2e_wait_for_window "$e2e_pid" 30 >/dev/null || test_fail "no window appeared"
    a11y_wait_for_tree "$e2e_pid"
    a11y_expect_line frame "Orvanta $edition_year Countdown" "$summary"
    IFS='|' read -r -a field_names <<<"$fields"
    for field in "${field_names[@]}"; do
        a11y_expect_field "$field"
    done
    for caption in "${captions[@]}"; do
        ! a11y_has_line label "$caption" ||
            a11y_fail_with_tree "the caption '$caption' is read on its own after its field"
    done
    # The drag view over the whole window shows nothing to read.
    ! a11y_has_line filler "" ||
        a11y_fail_with_tree "the window holds an empty object with nothing to read"
    a11y_expect_summary "$summary"

    a11y_watch "$e2e_pid" 20
    a11y_expect_events "object:property-change:accessible-name	label	$changed" \
        "object:property-change:accessible-description	$summary_after"
    a11y_read_tree "$e2e_pid"
    a11y_expect_field "$changed"
    a11y_expect_summary "$summary_after"
    e2e_stop "$e2e_pid"
}

# Each launch is 8 s past a whole minute before the event, so the first tick takes one from the
# smallest unit the edition shows.
event="the Orvanta $edition_year event"
if [ "$edition_year" = 2015 ]; then
    a11y_countdown $((9 * 86400 + 15 * 3600 + 15 * 60 + 8)) "9 days|15 hours|15 minutes" \
        "9 days 15 hours 15 minutes left until $event" "14 minutes" \
        "9 days 15 hours 14 minutes left until $event"
    a11y_countdown $((86400 + 3600 + 60 + 8)) "1 day|1 hour|1 minute" \
        "1 day 1 hour 1 minute left until $event" "0 minutes" \
        "1 day 1 hour 0 minutes left until $event"
else
    a11y_countdown $((9 * 86400 + 15 * 3600 + 8)) "9 days|15 hours" \
        "9 days 15 hours left until $event" "14 hours" "9 days 14 hours left until $event"
    a11y_countdown $((86400 + 3600 + 8)) "1 day|1 hour" "1 day 1 hour left until $event" \
        "0 hours" "1 day 0 hours left until $event"
fi

# After the event: the notice first, then zeros and a summary that says the event has begun.
e2e_launch "$program" "$(e2e_time_from_event 86400)"
notice=$(e2e_wait_for_window "$e2e_pid" 30) || test_fail "no notice appeared"
a11y_wait_for_tree "$e2e_pid"
a11y_expect_line "label" "$edition_notice"
a11y_expect_line "button" "OK" "" default
xdotool windowactivate --sync "$notice" >/dev/null 2>&1 || true
xdotool key --clearmodifiers Return
e2e_wait_until 10 a11y_tree_has_summary "The Orvanta $edition_year event has begun" ||
    a11y_fail_with_tree "the summary does not say that the event has begun"
a11y_expect_field "0 days"
a11y_expect_field "0 hours"
if [ "$edition_year" = 2015 ]; then
    a11y_expect_field "0 minutes"
fi
echo "PASS"
