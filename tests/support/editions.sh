# Facts about the two programs that the end-to-end tests need: sourced after lib.sh.
# e2e_edition PROGRAM sets edition_name, edition_year and event_unix (the event's start, UTC).
e2e_edition() {
    edition_name=$(basename "$1")
    case "$edition_name" in
    orvanta-clock-2016) edition_year=2016 event_unix=1456761600 ;;
    orvanta-clock-2015) edition_year=2015 event_unix=1430136000 ;;
    *) test_fail "unknown program $edition_name" ;;
    esac
    # The event-begun notice, as the accessibility bus prints it: each CR LF shows as a line break.
    edition_notice="Thank you for using the Orvanta $edition_year Countdown Clock!\\n\\nThe event has begun.\\n\\nYou can uninstall this calculator by deleting it from your Applications folder."
}

# A UTC time text SECONDS after (or before, if negative) the event's start.
e2e_time_from_event() { date -u -d "@$((event_unix + $1))" '+%Y-%m-%d %H:%M:%S'; }

# e2e_open_desktop PROGRAM: the edition's facts, a throwaway home, and a fresh X server with a
# window manager, as most tests start.
e2e_open_desktop() {
    e2e_edition "$1"
    e2e_isolate_environment
    e2e_start_xvfb
    e2e_start_window_manager
}
