// XDG backend: the Flatpak sandbox check, the command line the host starts a sandboxed program
// with, and the hand-over of the Background request to the one the toolkit installs. Leaves out
// the request itself, which goes over the toolkit's D-Bus client.
#include "platform/xdg/BackgroundPortal.h"

#include <sys/stat.h>
#include <utility>

namespace platform::xdg {
namespace {

std::filesystem::path sandboxRoot = "/";
std::string autostartReason;
AutostartRequest installedRequest;

// The folder that Flatpak puts every sandboxed program in; /app/bin is on the sandbox's PATH.
const std::filesystem::path sandboxPrograms = "/app/bin";

} // namespace

bool inFlatpakSandbox() {
    struct stat status {};
    return ::stat((sandboxRoot / ".flatpak-info").c_str(), &status) == 0;
}

SandboxRootOverride::SandboxRootOverride(std::filesystem::path root)
    : previous_(std::exchange(sandboxRoot, std::move(root))) {}

SandboxRootOverride::~SandboxRootOverride() {
    sandboxRoot = std::move(previous_);
}

std::vector<std::string> sandboxCommandLine(const std::string& programPath) {
    const std::filesystem::path path(programPath);
    if (path.parent_path() == sandboxPrograms)
        return {path.filename().string()};
    return {programPath};
}

void setAutostartReason(std::string reason) {
    autostartReason = std::move(reason);
}

void setAutostartRequest(AutostartRequest request) {
    installedRequest = std::move(request);
}

BackgroundAnswer requestAutostart(bool autostart, const std::vector<std::string>& commandLine) {
    if (!installedRequest)
        return BackgroundAnswer::noAnswer;
    return installedRequest(autostart, commandLine, autostartReason);
}

} // namespace platform::xdg
