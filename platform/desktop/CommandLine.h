#pragma once

// The platform's own command-line options, --help and --version, answered before anything needs a
// display. The texts about the program itself come from its bundle (:/bundle/summary and
// :/bundle/version, written by its build); the rest is the platform's: Qt's options and the log.

#include <optional>
#include <string>

namespace platform::desktop {

// When the arguments ask for --help (-h) or --version (the first of them wins), prints that text
// on standard output and returns the exit status; an option that neither the program nor Qt takes
// gets a usage error on standard error and status 2. Otherwise returns nothing and the arguments
// go to Qt unchanged.
std::optional<int> answerInformationOptions(int argc, char** argv, const std::string& program);

} // namespace platform::desktop
