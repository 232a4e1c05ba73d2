#pragma once

#include "clock/AppDelegate.h"
#include "platform/ClassRegistry.h"

namespace orvanta {

// Adds the "runAtStartup" and "dontRunAtStartup" actions to the controller's class description,
// so that an interface file can route its two commands to them.
void addLoginItemCommands(platform::ClassBuilder<AppDelegate>& builder);

} // namespace orvanta
