#include "loginitems/LoginItemCommands.h"

#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/SharedFileList.h"
#include "platform/Url.h"

#include <optional>
#include <string>

namespace orvanta {
namespace {

// The notice speaks of the request, not of its outcome: nothing here is reported as an error.
void showNotice(std::string message) {
    platform::Alert alert;
    alert.setMessageText(std::move(message));
    alert.addButtonWithTitle("OK");
    alert.runModal();
}

} // namespace

void AppDelegate::runAtStartup(const platform::Object* /*sender*/) {
    addAppAsLoginItem();
    showNotice("Clock will now run at startup");
}

void AppDelegate::dontRunAtStartup(const platform::Object* /*sender*/) {
    deleteAppFromLoginItem();
    showNotice("Clock will no longer run at startup");
}

void AppDelegate::addAppAsLoginItem() {
    const std::string& bundlePath = platform::Bundle::mainBundle().bundlePath();
    const platform::Url bundleLocation = platform::Url::fileURLWithPath(bundlePath);
    std::optional<platform::SharedFileList> list =
        platform::SharedFileList::create(platform::SharedFileList::Type::sessionLoginItems);
    if (!list)
        return;
    // The list keeps one item per location, so asking again leaves the existing one in place.
    list->insertItemLast(bundleLocation);
}

void AppDelegate::deleteAppFromLoginItem() {
    const std::string& bundlePath = platform::Bundle::mainBundle().bundlePath();
    const platform::Url bundleLocation = platform::Url::fileURLWithPath(bundlePath);
    std::optional<platform::SharedFileList> list =
        platform::SharedFileList::create(platform::SharedFileList::Type::sessionLoginItems);
    if (!list)
        return;
    const std::optional<platform::SharedFileListSnapshot> snapshot = list->copySnapshot();
    if (!snapshot)
        return;
    // The snapshot does not change as items are removed, so each is visited once, in list order.
    for (std::size_t index = 0; index < snapshot->count(); ++index) {
        const platform::SharedFileListItem& item = snapshot->objectAtIndex(index);
        std::optional<platform::ResolvedLocation> location;
        if (item.resolve(location) != platform::SharedFileListItem::resolved)
            continue;
        // One file, not one text: the twin of a name in another Unicode form is another
        // program's file on Linux.
        if (platform::isSameFile(location->url(), bundleLocation))
            list->removeItem(item);
    }
}

void addLoginItemCommands(platform::ClassBuilder<AppDelegate>& builder) {
    builder.action("runAtStartup", &AppDelegate::runAtStartup)
        .action("dontRunAtStartup", &AppDelegate::dontRunAtStartup);
}

} // namespace orvanta
