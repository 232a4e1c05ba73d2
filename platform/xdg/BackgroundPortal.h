// XDG backend: a sandboxed program's way onto the desktop's autostart list, the desktop portal's
// Background request (sent by the toolkit's D-Bus client, which installs it here), and the check
// that tells a Flatpak sandbox. Leaves out the portal's running-in-background permission and D-Bus
// activation, which the clock needs not.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform::xdg {

// Whether this process runs inside a Flatpak sandbox. Flatpak puts /.flatpak-info at the root of
// every sandbox; an inherited $FLATPAK_ID alone proves nothing, so only the file counts.
bool inFlatpakSandbox();

// Test seam: while an instance lives, the sandbox check looks for the file below `root`.
class SandboxRootOverride {
public:
    explicit SandboxRootOverride(std::filesystem::path root);
    ~SandboxRootOverride();
    SandboxRootOverride(const SandboxRootOverride&) = delete;
    SandboxRootOverride& operator=(const SandboxRootOverride&) = delete;

private:
    std::filesystem::path previous_;
};

// What the host's `flatpak run --command=...` starts for the program at `programPath` inside the
// sandbox: the command's name for one in /app/bin, which is on the sandbox's PATH, else the path.
std::vector<std::string> sandboxCommandLine(const std::string& programPath);

enum class BackgroundAnswer {
    granted,  // the portal did as asked
    declined, // the user or the desktop said no, the portal refused, or it could not do it
    noAnswer, // no portal on the bus, one that left it, an error, or no answer in time
};

// Asks the desktop portal to start the program at login, or no longer to; the portal writes or
// removes the host's autostart entry itself. Asks through the installed request; none is no answer.
BackgroundAnswer requestAutostart(bool autostart, const std::vector<std::string>& commandLine);

// The program's words for why it asks to be started, which the desktop may show in its question.
void setAutostartReason(std::string reason);

// How long the answer is waited for: long enough for a user to answer the desktop's question.
inline constexpr std::chrono::seconds answerBound{60};

// Sends the Background request and waits for its answer. The toolkit installs it, so that the
// request goes over the toolkit's own bus connection and its windows stay painted meanwhile.
using AutostartRequest = std::function<BackgroundAnswer(
    bool autostart, const std::vector<std::string>& commandLine, const std::string& reason)>;
void setAutostartRequest(AutostartRequest request);

} // namespace platform::xdg
