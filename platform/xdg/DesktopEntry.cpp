// XDG backend: Desktop Entry reading on GLib's GKeyFile, which also applies the string escapes
// (\s \n \t \r \\) both ways; the Exec quoting layer on top of them is ours. Leaves out locales,
// actions and field codes other than %%.
#include "platform/xdg/DesktopEntry.h"

#include <glib.h>

#include <memory>

namespace platform::xdg {
namespace {

constexpr const char* desktopEntryGroup = "Desktop Entry";

struct KeyFileRelease {
    void operator()(GKeyFile* keyFile) const { g_key_file_unref(keyFile); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileRelease>;

struct GLibRelease {
    void operator()(void* memory) const { g_free(memory); }
};
using GLibString = std::unique_ptr<char, GLibRelease>;

struct ErrorRelease {
    void operator()(GError* error) const { g_error_free(error); }
};

// Reads a string key; none when it is missing or not valid text.
std::optional<std::string> stringValue(GKeyFile* keyFile, const char* key) {
    GError* rawError = nullptr;
    GLibString value(g_key_file_get_string(keyFile, desktopEntryGroup, key, &rawError));
    const std::unique_ptr<GError, ErrorRelease> error(rawError);
    if (!value)
        return std::nullopt;
    return std::string(value.get());
}

// Reads a list of strings; none when the key is missing.
std::optional<std::vector<std::string>> stringListValue(GKeyFile* keyFile, const char* key) {
    GError* rawError = nullptr;
    gsize length = 0;
    char** values = g_key_file_get_string_list(keyFile, desktopEntryGroup, key, &length, &rawError);
    const std::unique_ptr<GError, ErrorRelease> error(rawError);
    if (!values)
        return std::nullopt;
    std::vector<std::string> list(values, values + length);
    g_strfreev(values);
    return list;
}

// A missing or unreadable boolean counts as its default, as desktops read it.
bool booleanValue(GKeyFile* keyFile, const char* key, bool fallback) {
    GError* rawError = nullptr;
    const gboolean value = g_key_file_get_boolean(keyFile, desktopEntryGroup, key, &rawError);
    const std::unique_ptr<GError, ErrorRelease> error(rawError);
    return error ? fallback : value != FALSE;
}

bool isValidUtf8(std::string_view text) {
    // Also refuses NUL bytes, which no text file of this kind holds.
    return g_utf8_validate_len(text.data(), text.size(), nullptr) != FALSE;
}

// Characters that the Desktop Entry rules allow in an unquoted argument only when quoted.
bool isReserved(char character) {
    return std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(character) != std::string_view::npos;
}

// Inside double quotes these four are written with a backslash before them.
bool isEscapedInQuotes(char character) {
    return character == '"' || character == '`' || character == '$' || character == '\\';
}

std::optional<std::string> quotedWord(std::string_view exec, std::size_t& position) {
    std::string word;
    for (++position; position < exec.size(); ++position) {
        const char character = exec[position];
        if (character == '"') {
            ++position;
            return word;
        }
        if (character == '\\') {
            if (++position == exec.size() || !isEscapedInQuotes(exec[position]))
                return std::nullopt;
        }
        word += exec[position];
    }
    return std::nullopt; // no closing quote
}

std::optional<std::string> plainWord(std::string_view exec, std::size_t& position) {
    std::string word;
    for (; position < exec.size() && exec[position] != ' '; ++position) {
        if (isReserved(exec[position]))
            return std::nullopt;
        word += exec[position];
    }
    return word;
}

// Field codes come after quoting is undone; in the program itself only %% (a literal percent)
// makes sense.
std::optional<std::string> expandPercent(std::string_view word) {
    std::string expanded;
    for (std::size_t position = 0; position < word.size(); ++position) {
        if (word[position] == '%' && (++position == word.size() || word[position] != '%'))
            return std::nullopt;
        expanded += word[position];
    }
    return expanded;
}

std::string quoteExecArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (const char character : argument) {
        if (isEscapedInQuotes(character))
            quoted += '\\';
        else if (character == '%')
            quoted += '%';
        quoted += character;
    }
    return quoted += '"';
}

bool isWritableProgramPath(std::string_view path) {
    if (path.empty() || path.front() != '/' || !isValidUtf8(path))
        return false;
    for (const char character : path) {
        const auto byte = static_cast<unsigned char>(character);
        if ((byte < 0x20 && character != '\t' && character != '\n' && character != '\r') ||
            byte == 0x7f)
            return false;
    }
    return true;
}

std::string lastComponent(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string keyFileText(GKeyFile* keyFile) {
    const GLibString text(g_key_file_to_data(keyFile, nullptr, nullptr));
    return text.get();
}

// The entry's key file; none when the text is not UTF-8 in key-file form with [Desktop Entry]
// as its first group.
KeyFile loadEntry(std::string_view text) {
    if (!isValidUtf8(text))
        return nullptr;
    KeyFile keyFile(g_key_file_new());
    GError* rawError = nullptr;
    const gboolean loaded = g_key_file_load_from_data(keyFile.get(), text.data(), text.size(),
                                                      G_KEY_FILE_NONE, &rawError);
    const std::unique_ptr<GError, ErrorRelease> error(rawError);
    const GLibString startGroup(loaded ? g_key_file_get_start_group(keyFile.get()) : nullptr);
    if (!startGroup || std::string_view(startGroup.get()) != desktopEntryGroup)
        return nullptr;
    return keyFile;
}

} // namespace

std::optional<EntryFacts> readEntry(std::string_view text) {
    const KeyFile keyFile = loadEntry(text);
    if (!keyFile)
        return std::nullopt;
    EntryFacts facts;
    facts.enabled = stringValue(keyFile.get(), "Type") == "Application" &&
                    !booleanValue(keyFile.get(), "Hidden", false) &&
                    booleanValue(keyFile.get(), "X-GNOME-Autostart-enabled", true);
    if (const std::optional<std::string> exec = stringValue(keyFile.get(), "Exec"))
        facts.program = programOfExec(*exec);
    facts.onlyShowIn = stringListValue(keyFile.get(), "OnlyShowIn");
    facts.notShowIn =
        stringListValue(keyFile.get(), "NotShowIn").value_or(std::vector<std::string>{});
    facts.tryExec = stringValue(keyFile.get(), "TryExec");
    return facts;
}

std::optional<LauncherFacts> readLauncher(std::string_view text) {
    const KeyFile keyFile = loadEntry(text);
    std::optional<std::string> name = keyFile ? stringValue(keyFile.get(), "Name") : std::nullopt;
    if (!name)
        return std::nullopt;
    LauncherFacts facts;
    facts.shown = stringValue(keyFile.get(), "Type") == "Application" &&
                  !booleanValue(keyFile.get(), "Hidden", false);
    facts.program = stringValue(keyFile.get(), "TryExec");
    if (!facts.program)
        if (const std::optional<std::string> exec = stringValue(keyFile.get(), "Exec"))
            facts.program = programOfExec(*exec);
    facts.label.name = std::move(*name);
    facts.label.icon = stringValue(keyFile.get(), "Icon");
    if (facts.label.icon && facts.label.icon->empty())
        facts.label.icon.reset();
    return facts;
}

std::optional<std::string> programOfExec(std::string_view exec) {
    std::size_t position = exec.find_first_not_of(' ');
    if (position == std::string_view::npos)
        return std::nullopt;
    std::optional<std::string> word =
        exec[position] == '"' ? quotedWord(exec, position) : plainWord(exec, position);
    // A quoted word ends at a space or at the end ("a"b is not one word).
    if (!word || (position < exec.size() && exec[position] != ' '))
        return std::nullopt;
    std::optional<std::string> program = expandPercent(*word);
    if (!program || program->empty())
        return std::nullopt;
    return program;
}

std::optional<std::string> formatEntryForProgram(std::string_view path,
                                                 const std::optional<EntryLabel>& label) {
    if (!isWritableProgramPath(path))
        return std::nullopt;
    const std::string program(path);
    const KeyFile keyFile(g_key_file_new());
    g_key_file_set_string(keyFile.get(), desktopEntryGroup, "Type", "Application");
    // The key file escapes whatever the values hold, so each stays one line.
    g_key_file_set_string(keyFile.get(), desktopEntryGroup, "Name",
                          label ? label->name.c_str() : lastComponent(path).c_str());
    if (label && label->icon)
        g_key_file_set_string(keyFile.get(), desktopEntryGroup, "Icon", label->icon->c_str());
    // Always quoted, so that no character of the path is ever read as a separator or by a shell.
    // GLib (GNOME, Xfce) follows the rules for %% and \ inside quotes; systemd 252's autostart
    // generator keeps them literally there, and paths holding them launch only through GLib.
    g_key_file_set_string(keyFile.get(), desktopEntryGroup, "Exec",
                          quoteExecArgument(path).c_str());
    // TryExec is a plain string: the key file's own escapes and nothing more. With it, desktops
    // skip the entry quietly once the program is gone.
    g_key_file_set_string(keyFile.get(), desktopEntryGroup, "TryExec", program.c_str());
    return keyFileText(keyFile.get());
}

std::string formatHidingEntry(std::string_view name) {
    const KeyFile keyFile(g_key_file_new());
    g_key_file_set_string(keyFile.get(), desktopEntryGroup, "Type", "Application");
    g_key_file_set_string(keyFile.get(), desktopEntryGroup, "Name", std::string(name).c_str());
    g_key_file_set_boolean(keyFile.get(), desktopEntryGroup, "Hidden", TRUE);
    return keyFileText(keyFile.get());
}

} // namespace platform::xdg
