# Usage: check-launchers.sh PREFIX
# The installed launchers are valid Desktop Entries that start the installed programs by their full
# path (so they work before that folder is on PATH), name an installed icon, and carry the window class that Qt gives the programs' windows, so that docks
# group a running clock with its launcher.
source "$(dirname "$0")/lib.sh"
test_require desktop-file-validate

prefix=$1
for edition in "${editions[@]}"; do
    id=$(edition_id "$edition")
    program=$(edition_program "$edition")
    launcher="$prefix/share/applications/$id.desktop"
    [ -f "$launcher" ] || test_fail "no launcher at $launcher"
    report=$(desktop-file-validate "$launcher" 2>&1) || test_fail "$launcher: $report"
    [ -z "$report" ] || test_fail "$launcher has hints: $report"

    path="$prefix/bin/$program"
    [ -x "$path" ] || test_fail "$id: no program at $path"
    # A path with characters that Exec reserves is quoted; `gio launch` checks those in
    # user-install.sh.
    exec_line=$(desktop_entry_value "$launcher" Exec)
    [ "$exec_line" = "$path" ] || [ "$exec_line" = "\"$path\"" ] || [[ $path == *[\"\`\$\\%]* ]] ||
        test_fail "$id: Exec is '$exec_line', not '$path'"
    [ "$(desktop_entry_value "$launcher" TryExec)" = "$path" ] || [[ $path == *\\* ]] ||
        test_fail "$id: TryExec does not name $path"
    # Qt names a window's class after the program's file name.
    [ "$(desktop_entry_value "$launcher" StartupWMClass)" = "$program" ] ||
        test_fail "$id: StartupWMClass does not match the window class $program"
    icon=$(desktop_entry_value "$launcher" Icon)
    [ "$icon" = "$id" ] || test_fail "$id: Icon is '$icon', not the application's id"
    [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
        test_fail "$id: icon $icon is not installed"
    name=$(desktop_entry_value "$launcher" Name)
    [[ $name == *"$edition"* ]] || test_fail "$id: Name '$name' does not tell the edition"
done
echo "launchers: ${#editions[@]} valid"
