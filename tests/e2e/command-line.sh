#!/usr/bin/env bash
# --help (-h) and --version are answered without any display, whatever else the arguments hold: the
# usage, the version and the licence on standard output, status 0, nothing on standard error; a
# text that cannot be written is an error. An option that neither the program nor Qt takes is a
# usage error, status 2, once Qt has taken its own, which it does only on reaching its window system
# (X11 takes -title and -icon, others do not): with no display, the missing display is what the
# user is told. Qt's own options reach Qt: -platform offscreen starts the clock with no display,
# -title and -icon on an X display.
# Usage: command-line.sh PROGRAM VERSION
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/editions.sh"
program=$1 version=$2
e2e_edition "$program"
e2e_isolate_environment
cd "$e2e_tmp"

# run ARGS...: the program's status, with its output in stdout.log and stderr.log.
run() {
    local status=0
    timeout 30 "$program" "$@" >"$e2e_tmp/stdout.log" 2>"$e2e_tmp/stderr.log" </dev/null || status=$?
    echo "$status"
}

for arguments in "--help" "-h" "-platform xcb --help" "--help --version" "-qwindowtitle -x -h" \
    "-x --help" "--bogus-option -h"; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    [ "$(run $arguments)" -eq 0 ] || test_fail "'$arguments' ended with another status than 0"
    [ ! -s "$e2e_tmp/stderr.log" ] || test_fail "'$arguments' wrote to standard error"
    help=$(cat "$e2e_tmp/stdout.log")
    [ "$(head -n1 <<<"$help")" = "Usage: $edition_name [OPTION...]" ] || test_fail "'$arguments' gave: $help"
    for expected in "Orvanta $edition_year event" "--version" "-platform NAME" \
        "journalctl -t $edition_name"; do
        grep -qF -- "$expected" <<<"$help" || test_fail "the usage does not say '$expected': $help"
    done
done

[ "$(run --version -platform xcb)" -eq 0 ] || test_fail "--version ended with another status than 0"
[ ! -s "$e2e_tmp/stderr.log" ] || test_fail "--version wrote to standard error"
[ "$(head -n1 "$e2e_tmp/stdout.log")" = "$edition_name $version" ] ||
    test_fail "--version does not begin with '$edition_name $version': $(cat "$e2e_tmp/stdout.log")"
grep -qx 'License: MIT <https://opensource.org/licenses/MIT>' "$e2e_tmp/stdout.log" ||
    test_fail "--version does not name the licence: $(cat "$e2e_tmp/stdout.log")"

if [ -w /dev/full ]; then
    status=0
    "$program" --version >/dev/full 2>"$e2e_tmp/stderr.log" || status=$?
    [ "$status" -eq 1 ] || test_fail "--version into a full disk ended with $status, expected 1"
    grep -q 'cannot write' "$e2e_tmp/stderr.log" || test_fail "the write error was not told"
fi

# starts_clock ARGS...: whether the clock started with ARGS logs its first refresh and keeps running
# past the first look at whether its window is on screen, without a word on its arguments.
starts_clock() {
    "$program" "$@" >"$e2e_tmp/stdout.log" 2>"$e2e_tmp/stderr.log" </dev/null &
    e2e_pid=$!
    e2e_pids+=("$e2e_pid")
    e2e_wait_until 20 e2e_has_interval_lines 1 || test_fail "'$*' did not start the clock"
    ! e2e_wait_until 3 e2e_ended "$e2e_pid" || test_fail "'$*': the clock ended: $(tail -n3 "$e2e_tmp/stderr.log")"
    ! grep -q 'option' "$e2e_tmp/stderr.log" || test_fail "'$*': $(cat "$e2e_tmp/stderr.log")"
    e2e_stop "$e2e_pid"
}

# No display: an option is not judged, the display's absence is told.
[ "$(run --bogus-option)" -eq 1 ] || test_fail "--bogus-option with no display ended with another status than 1"
[ "$(wc -l <"$e2e_tmp/stderr.log")" -eq 1 ] && grep -q 'display' "$e2e_tmp/stderr.log" ||
    test_fail "--bogus-option with no display: $(cat "$e2e_tmp/stderr.log")"
starts_clock -platform offscreen

e2e_start_xvfb
# The option named is the first one that Qt left; a Qt option's value is not one.
while IFS='|' read -r arguments unknown; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    [ "$(run $arguments)" -eq 2 ] || test_fail "'$arguments' ended with another status than 2"
    [ ! -s "$e2e_tmp/stdout.log" ] || test_fail "'$arguments' wrote to standard output"
    grep -qxF "$edition_name: unrecognized option '$unknown'" "$e2e_tmp/stderr.log" ||
        test_fail "'$arguments' did not name '$unknown': $(cat "$e2e_tmp/stderr.log")"
    grep -qxF "Usage: $edition_name [OPTION...]" "$e2e_tmp/stderr.log" ||
        test_fail "'$arguments' gave no usage line: $(cat "$e2e_tmp/stderr.log")"
done <<'EOF'
--bogus-option|--bogus-option
-platform offscreen -reverse --bogus-option|--bogus-option
-qwindowtitle -x -style=Fusion -help|-help
-title T -icon I --bogus-option -x|--bogus-option
EOF
starts_clock -title T -icon I
starts_clock -title T -- -x
echo "PASS"
