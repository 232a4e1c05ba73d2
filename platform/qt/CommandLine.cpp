// Qt backend: --help and --version, read from the program's bundle without a QApplication.
// Leaves every other argument to Qt, which reads its own options and ignores the rest.

#include "platform/qt/CommandLine.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <string_view>

namespace platform::qt {

namespace {

// A text the program's build embedded under :/bundle, or empty when it carries none.
std::string bundleText(const char* name) {
    QFile file(QStringLiteral(":/bundle/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

std::string withNewline(std::string text) {
    if (!text.empty() && text.back() != '\n') {
        text += '\n';
    }
    return text;
}

std::string helpText(const std::string& program) {
    return "Usage: " + program + " [OPTION...]\n" + withNewline(bundleText("summary")) +
           "\n"
           "  --help              print this text and exit\n"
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

} // namespace

std::optional<int> answerInformationOptions(int argc, char** argv, const std::string& program) {
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--help") {
            return print(helpText(program), program);
        }
        if (argument == "--version") {
            return print(versionText(program), program);
        }
    }
    return std::nullopt;
}

} // namespace platform::qt
