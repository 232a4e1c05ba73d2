// Qt backend: --help (-h) and --version, read from the program's bundle without a QApplication,
// and a usage error for an option left over once Qt has taken its own. Leaves knowing which
// options are Qt's to Qt: they differ between its releases and its window systems.

#include "platform/desktop/CommandLine.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <string_view>

namespace platform::desktop {

namespace {

// A text the program's build embedded under :/bundle, or empty when it carries none.
std::string bundleText(const char* name) {
    QFile file(QStringLiteral(":/bundle/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

std::string withNewline(std::string text) {
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return text;
}

std::string helpText(const std::string& program) {
    return "Usage: " + program + " [OPTION...]\n" + withNewline(bundleText("summary")) +
           "\n"
           "  -h, --help          print this text and exit\n"
           "  --version           print the version and the licence and exit\n"
           "\n"
           "Qt's own options are accepted, among them:\n"
           "  -platform NAME      the window system: xcb (X11), wayland or offscreen\n"
           "  -display DISPLAY    the X display to show the window on\n"
           "  -style NAME         the widget style\n"
           "  -reverse            lay the window out from right to left\n"
           "\n"
           "The log goes to standard error and to the system log, tagged " +
           program + "\n(journalctl -t " + program + ").\n";
}

std::string versionText(const std::string& program) {
    const std::string version = bundleText("version");
    return version.empty() ? program + "\n" : withNewline(version);
}

// Like the GNU tools: a text that could not be written all (a full disk, a closed pipe) is an
// error, not a silent success.
int print(const std::string& text, const std::string& program) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) != 0 || !written) {
        std::fprintf(stderr, "%s: cannot write to standard output\n", program.c_str());
        return 1;
    }
    return 0;
}

// Like the GNU tools: the wrong option, where the usage is, and status 2.
int usageError(std::string_view option, const std::string& program) {
    std::fprintf(stderr,
                 "%s: unrecognized option '%.*s'\nUsage: %s [OPTION...]\n"
                 "Try '%s --help' for more information.\n",
                 program.c_str(), static_cast<int>(option.size()), option.data(), program.c_str(),
                 program.c_str());
    return 2;
}

} // namespace

std::optional<int> answerInformationOptions(int argc, char** argv, const std::string& program) {
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--help" || argument == "-h")
            return print(helpText(program), program);
        if (argument == "--version")
            return print(versionText(program), program);
        if (argument == "--")
            break;
    }
    return std::nullopt;
}

std::optional<int> refuseUnknownOptions(int argc, char** argv, const std::string& program) {
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--")
            break;
        if (argument.size() >= 2 && argument[0] == '-')
            return usageError(argument, program);
    }
    return std::nullopt;
}

} // namespace platform::desktop
