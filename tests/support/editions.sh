# The two programs' facts, in one place for the tests and the benchmark: sourced by the test
# scripts; bench/run.py reads editions_table.

editions=(2016 2015)

edition_program() { echo "orvanta-clock-$1"; }

# The installed launcher's id, which names its desktop entry, metainfo and icons.
edition_id() { echo "org.orvanta.Clock$1"; }

# The event's start, seconds since 1970 (UTC).
edition_event_unix() {
    case "$1" in
    2016) echo 1456761600 ;;
    2015) echo 1430136000 ;;
    *) return 1 ;;
    esac
}

# Whether the edition's window shows minutes: "yes" or "no".
edition_shows_minutes() { [ "$1" = 2015 ] && echo yes || echo no; }

# One line per edition: "YEAR PROGRAM EVENT_UNIX SHOWS_MINUTES LAUNCHER_ID".
editions_table() {
    local year
    for year in "${editions[@]}"; do
        echo "$year $(edition_program "$year") $(edition_event_unix "$year")" \
            "$(edition_shows_minutes "$year") $(edition_id "$year")"
    done
}

# e2e_edition PROGRAM sets edition_name, edition_year and event_unix (the event's start, UTC).
e2e_edition() {
    edition_name=$(basename "$1")
    edition_year=${edition_name#orvanta-clock-}
    [ "$(edition_program "$edition_year")" = "$edition_name" ] &&
        event_unix=$(edition_event_unix "$edition_year") || test_fail "unknown program $edition_name"
    # The event-begun notice, as the accessibility bus prints it: each CR LF shows as a line break.
    edition_notice="Thank you for using the Orvanta $edition_year Countdown Clock!\\n\\nThe event has begun.\\n\\nYou can uninstall this calculator by deleting it from your Applications folder."
}

# A UTC time text SECONDS after (or before, if negative) the event's start.
e2e_time_from_event() { date -u -d "@$((event_unix + $1))" '+%Y-%m-%d %H:%M:%S'; }

# e2e_open_desktop PROGRAM [XVFB_ARGUMENTS...]: the edition's facts, a throwaway home, and a fresh
# X server with a window manager, as most tests start.
e2e_open_desktop() {
    e2e_edition "$1"
    shift
    e2e_isolate_environment
    e2e_start_xvfb "$@"
    e2e_start_window_manager
}

# e2e_open_login_items_desktop PROGRAM: as e2e_open_desktop, with a session bus and no system
# autostart folders, so that the machine's own entries stay out of the list the test reads.
e2e_open_login_items_desktop() {
    e2e_edition "$1"
    e2e_isolate_environment
    export XDG_CONFIG_DIRS="$e2e_tmp/no-system-config"
    e2e_start_xvfb
    e2e_start_window_manager
    e2e_start_session_bus
}
