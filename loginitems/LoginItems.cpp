#include "loginitems/LoginItems.h"

#include "platform/Bundle.h"
#include "platform/Url.h"

#include <clocale>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace orvanta::loginitems {
namespace {

using platform::SharedFileListError;
using Reason = SharedFileListError::Reason;

// "the folder ~/.config", or for the home folder itself "your home folder".
std::string folderInWords(const std::string& folder, bool startsSentence = false) {
    if (folder == "~")
        return startsSentence ? "Your home folder" : "your home folder";
    return (startsSentence ? "The folder " : "the folder ") + folder;
}

struct LocaleRelease {
    void operator()(locale_t locale) const { ::freelocale(locale); }
};

// The system's words for an error in the C locale's English, the notices' language, whatever
// language the user's session asks for.
std::string errorInWords(int code) {
    static const std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleRelease> english(
        ::newlocale(LC_ALL_MASK, "C", locale_t{}));
    return english ? ::strerror_l(code, english.get()) : "Unknown error " + std::to_string(code);
}

} // namespace

// Each reason names the folder it concerns.
std::string reasonInWords(const SharedFileListError& error) {
    const std::string& folder = error.folder;
    switch (error.reason) {
    case Reason::none:
        return {};
    case Reason::noHomeFolder:
        return folder.empty() ? "No home folder is set, so there is no folder for login items."
                              : "The home folder " + folder + " does not exist.";
    case Reason::notAFolder:
        return folder + " is not a folder.";
    case Reason::danglingLink:
        return folder + " is a link to a folder that does not exist.";
    case Reason::notPermitted:
        return "You do not have permission to change " + folderInWords(folder) + ".";
    case Reason::notReadable:
        return "You do not have permission to read " + folderInWords(folder) + ".";
    case Reason::readOnlyDisk:
        return folderInWords(folder, true) + " is on a read-only disk.";
    case Reason::diskFull:
        return folderInWords(folder, true) + " is on a full disk.";
    case Reason::quotaExceeded:
        return "Your disk space for " + folderInWords(folder) + " is used up.";
    case Reason::unsafeProgramPath:
        return "The location of Clock's program holds characters that a login item cannot hold.";
    case Reason::percentInProgramPath:
        return "Clock's program is in " + folderInWords(folder) +
               ", whose name holds a \"%\": desktops do not start programs from such a place.";
    case Reason::programMissing:
        return "Clock's program is no longer in " + folderInWords(folder) +
               ": it was removed while Clock was running.";
    case Reason::noFreeName:
        return folderInWords(folder, true) +
               " already holds a file under every name Clock can use.";
    case Reason::changedMeanwhile:
        return "Another program changed " + folderInWords(folder) + " at the same time. Try again.";
    // A sandboxed Clock reaches the desktop's login items only through the desktop portal.
    case Reason::portalNoAnswer:
        return "Clock runs in a sandbox, and the desktop portal did not answer its request.";
    case Reason::portalDeclined:
        return "Clock runs in a sandbox, and the desktop portal declined its request.";
    case Reason::otherFailure:
        break;
    }
    return folderInWords(folder, true) + " could not be changed: " + errorInWords(error.code) + ".";
}

namespace {

// What both commands begin with: the running program's location, then the user's login-items list.
struct ProgramAndLoginItems {
    platform::Url bundleLocation;
    std::optional<platform::SharedFileList> list;
};

ProgramAndLoginItems openLoginItems(SharedFileListError& error) {
    const std::string& bundlePath = platform::Bundle::mainBundle().bundlePath();
    // Braces evaluate in order: the location is taken before the list is opened.
    return {platform::Url::fileURLWithPath(bundlePath),
            platform::SharedFileList::create(platform::SharedFileList::Type::sessionLoginItems,
                                             &error)};
}

} // namespace

SharedFileListError addAppAsLoginItem() {
    SharedFileListError error;
    auto [bundleLocation, list] = openLoginItems(error);
    if (!list)
        return error;
    // The list keeps one item per location, so asking again leaves the existing one in place.
    list->insertItemLast(bundleLocation, &error);
    return error;
}

SharedFileListError deleteAppFromLoginItem() {
    SharedFileListError error;
    auto [bundleLocation, list] = openLoginItems(error);
    if (!list)
        return error;
    const std::optional<platform::SharedFileListSnapshot> snapshot = list->copySnapshot(&error);
    if (!snapshot)
        return error;
    // The snapshot does not change as items are removed, so each is visited once, in list order;
    // a removal that fails does not stop the others, and the first failure is reported.
    SharedFileListError firstFailure;
    for (std::size_t index = 0; index < snapshot->count(); ++index) {
        const platform::SharedFileListItem& item = snapshot->objectAtIndex(index);
        std::optional<platform::ResolvedLocation> location;
        if (item.resolve(location) != platform::SharedFileListItem::resolved)
            continue;
        // One file, not one text: the twin of a name in another Unicode form is another
        // program's file on Linux.
        if (platform::isSameFile(location->url(), bundleLocation) &&
            list->removeItem(item, &error) != 0 && firstFailure.reason == Reason::none)
            firstFailure = error;
    }
    return firstFailure;
}

} // namespace orvanta::loginitems
