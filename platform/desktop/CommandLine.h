#pragma once

// The platform's own command-line options, --help and --version, answered before anything needs a
// display, and the refusal of an option that neither the program nor Qt takes. The texts about the
// program itself come from its bundle (:/bundle/summary and :/bundle/version, written by its
// build); the rest is the platform's: Qt's options and the log.

#include <optional>
#include <string>

namespace platform::desktop {

// When the arguments ask for --help (-h) or --version (the first of them wins, whatever else is
// there), prints that text on standard output and returns the exit status. Otherwise returns
// nothing and the arguments go to Qt unchanged. Needs no display and no QApplication.
std::optional<int> answerInformationOptions(int argc, char** argv, const std::string& program);

// Once the QApplication has taken Qt's own options out of the arguments, an option still there is
// one nobody takes: prints a usage error on standard error and returns status 2. Plain arguments,
// and everything after "--", are left alone.
std::optional<int> refuseUnknownOptions(int argc, char** argv, const std::string& program);

} // namespace platform::desktop
