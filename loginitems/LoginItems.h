#pragma once

#include "platform/SharedFileList.h"

#include <string>

// The running program's place in the user's login-items list. Each operation tells why the list
// was not changed as asked; its reason is `none` when it was.
namespace orvanta::loginitems {

// Appends an item for the program; an item already there for it stays as it is.
platform::SharedFileListError addAppAsLoginItem();
// Removes every item that resolves to the program's file.
platform::SharedFileListError deleteAppFromLoginItem();
// Why the list was not changed, in words a user knows; empty when it was.
std::string reasonInWords(const platform::SharedFileListError& error);

} // namespace orvanta::loginitems
