#pragma once

#include "clock/AppDelegate.h"
#include "clock/EditionProfile.h"
#include "loginitems/LoginItemCommands.h"
#include "platform/ClassRegistry.h"
#include "window/DragView.h"

namespace orvanta {

// The classes that a program's interface file names, registered for as long as the program runs.
class EditionClasses {
public:
    explicit EditionClasses(const EditionProfile& profile)
        : appDelegate_("AppDelegate", describeAppDelegate(profile)),
          dragView_("DragView", DragView::describe()) {}

private:
    static platform::ClassDescription describeAppDelegate(const EditionProfile& profile) {
        auto builder = AppDelegate::describe(profile);
        addLoginItemCommands(builder);
        return builder.build();
    }

    platform::ClassRegistration appDelegate_;
    platform::ClassRegistration dragView_;
};

} // namespace orvanta
