# Helpers for end-to-end tests that read a real program's accessibility tree (AT-SPI) as a screen
# reader does, on the private session bus that e2e_start_session_bus starts. Sourced after
# tests/e2e/lib.sh.

a11y_reader() { /usr/bin/python3 "$e2e_support_dir/atspi-reader.py" "$@"; }

# Starts the accessibility bus before the program: Qt joins it only once it is there.
a11y_start_bus() {
    test_require gdbus
    e2e_require_accessibility_bus
    [ -n "$(e2e_accessibility_bus)" ] || test_fail "the accessibility bus did not start"
}

# Reads the program's tree into $e2e_tmp/tree: "role<TAB>name<TAB>description<TAB>states" lines.
a11y_read_tree() { a11y_reader tree "$1" >"$e2e_tmp/tree" 2>"$e2e_tmp/reader.log"; }

# True once the program has put a window with something in it on the bus.
a11y_tree_has_window() { a11y_read_tree "$1" && [ "$(wc -l <"$e2e_tmp/tree")" -gt 1 ]; }

a11y_wait_for_tree() {
    e2e_wait_until 20 a11y_tree_has_window "$1" || {
        cat "$e2e_tmp/reader.log" >&2
        test_fail "the program's window is not on the accessibility bus"
    }
}

a11y_fail_with_tree() {
    test_note "accessible objects (role, name, description, states):"
    cat "$e2e_tmp/tree" >&2
    test_fail "$@"
}

# a11y_has_line ROLE NAME [DESCRIPTION [STATE]]: an object of the last tree read is exactly that
# (an empty or missing DESCRIPTION or STATE matches any). The texts reach awk through its
# environment, which, unlike -v, leaves backslashes alone.
a11y_has_line() {
    role=$1 name=$2 description=${3:-} state=${4:-} awk -F'\t' '
        $1 == ENVIRON["role"] && $2 == ENVIRON["name"] &&
            (ENVIRON["description"] == "" || $3 == ENVIRON["description"]) &&
            (ENVIRON["state"] == "" || index("," $4 ",", "," ENVIRON["state"] ",")) { found = 1 }
        END { exit !found }' "$e2e_tmp/tree"
}

a11y_expect_line() { a11y_has_line "$@" || a11y_fail_with_tree "no object '$1' named '$2' ${3:+described '$3' }${4:+that is $4}"; }

# A field that screen readers read by its quantity in words.
a11y_expect_field() { a11y_expect_line label "$1"; }

# The window's summary is the description of one object of the tree.
a11y_has_summary() {
    summary=$1 awk -F'\t' '$3 == ENVIRON["summary"] { found = 1 } END { exit !found }' "$e2e_tmp/tree"
}

a11y_expect_summary() { a11y_has_summary "$1" || a11y_fail_with_tree "the window's summary is not '$1'"; }

a11y_tree_has_summary() { a11y_read_tree "$e2e_pid" && a11y_has_summary "$1"; }

# a11y_watch PID SECONDS: the name and description changes the program sends meanwhile, into
# $e2e_tmp/events.
a11y_watch() {
    a11y_reader watch "$1" "$2" >"$e2e_tmp/events" 2>"$e2e_tmp/reader.log" ||
        test_fail "cannot watch the accessibility bus: $(cat "$e2e_tmp/reader.log")"
}

# a11y_expect_events LINE...: exactly these changes were sent, each once, in any order. A
# description change is given as "event<TAB>value": the role of the window it is sent for is the
# toolkit's affair.
a11y_expect_events() {
    local expected actual
    expected=$(printf '%s\n' "$@" | sort)
    actual=$(grep -v '^watching$' "$e2e_tmp/events" |
        awk -F'\t' -v OFS='\t' '$1 ~ /accessible-description$/ { print $1, $3; next } { print }' | sort)
    [ "$actual" = "$expected" ] || {
        test_note "changes sent:"
        cat "$e2e_tmp/events" >&2
        test_note "changes expected:"
        echo "$expected" >&2
        test_fail "the tick's changes did not reach the accessibility bus as expected"
    }
}
