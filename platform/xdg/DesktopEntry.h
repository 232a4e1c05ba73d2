// XDG backend: reading and writing the Desktop Entry files of the autostart list, with GLib's
// key-file parser (the reader GNOME and Xfce use) under our own Exec quoting. Leaves out
// everything a login item does not need: locales, actions, field codes other than %%.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xdg {

struct EntryFacts {
    // A Type=Application entry that is neither Hidden nor switched off by
    // X-GNOME-Autostart-enabled=false: the desktop starts it at login.
    bool enabled = false;
    // The program that its Exec line starts, quoting undone; none when Exec is missing or
    // breaks the quoting rules.
    std::optional<std::string> program;
    // The desktops it is for (OnlyShowIn; none: every desktop) and those it is not for.
    std::optional<std::vector<std::string>> onlyShowIn;
    std::vector<std::string> notShowIn;
    // The program that must be installed for the entry to be started.
    std::optional<std::string> tryExec;
};

// What an entry's text says; none when it is not well-formed UTF-8 text in key-file form whose
// first group is [Desktop Entry].
std::optional<EntryFacts> readEntry(std::string_view text);

// What an entry shows a user: its Name and, if it has one, its Icon.
struct EntryLabel {
    std::string name;
    std::optional<std::string> icon;
    friend bool operator==(const EntryLabel&, const EntryLabel&) = default;
};

struct LauncherFacts {
    // Type=Application and not Hidden (a Hidden launcher deletes its id for the whole menu).
    bool shown = false;
    // The program it starts: TryExec when it has one, else the program of its Exec line.
    std::optional<std::string> program;
    EntryLabel label;
};

// What an application launcher's text says; none when it is not a well-formed entry (as for
// readEntry) or has no Name.
std::optional<LauncherFacts> readLauncher(std::string_view text);

// The program (first word) of an Exec value whose string escapes are already undone; none when
// the value breaks the quoting rules.
std::optional<std::string> programOfExec(std::string_view exec);

// An entry that starts exactly the program at `path`, with no arguments, under `label` (without
// one: named after the program's file, no icon); none when the path cannot be written in an entry
// (not absolute UTF-8, or holding a control character other than tab, newline or carriage return,
// which the string escapes cover).
std::optional<std::string> formatEntryForProgram(std::string_view path,
                                                 const std::optional<EntryLabel>& label = {});

// The entry that hides a same-named entry of a less important autostart directory.
std::string formatHidingEntry(std::string_view name);

} // namespace platform::xdg
