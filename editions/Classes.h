#pragma once

#include "clock/AppDelegate.h"
#include "clock/EditionProfile.h"
#include "platform/ClassRegistry.h"
#include "window/DragView.h"

namespace orvanta {

// The classes that a program's interface file names, registered for as long as the program runs.
class EditionClasses {
public:
    explicit EditionClasses(const EditionProfile& profile)
        : appDelegate_("AppDelegate", AppDelegate::describe(profile).build()),
          dragView_("DragView", DragView::describe()) {}

private:
    platform::ClassRegistration appDelegate_;
    platform::ClassRegistration dragView_;
};

} // namespace orvanta
