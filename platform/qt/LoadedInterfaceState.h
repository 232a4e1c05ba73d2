#pragma once

// What the Qt backend keeps of a loaded interface: the widget tree, the Window and text fields
// made for it, the delegate and the file's commands, so the application session can build its
// menus from them. Leaves loading and connecting to LoadedInterface.cpp.

#include "platform/LoadedInterface.h"
#include "platform/qt/Backend.h"

#include <QList>
#include <QWidget>

#include <map>
#include <memory>
#include <string>

class QAction;

namespace platform {

struct ClassDescription;

namespace qt {
// The object name of the interface's main window, which the window outlet connects to.
constexpr char windowObjectName[] = "window";
} // namespace qt

// Members are declared so that the delegate goes before the fields and windows it may hold, and
// the widgets go last.
struct LoadedInterface::Impl {
    std::unique_ptr<QWidget> root;
    // The root's Window whatever its name; `window` only when it carries the main window's name.
    std::shared_ptr<Window> rootWindow;
    std::shared_ptr<Window> window;
    std::map<std::string, std::shared_ptr<TextField>, std::less<>> textFields;
    // The file's actions in document order; they belong to the widget tree.
    QList<QAction*> commands;
    std::unique_ptr<Object> delegate;

    void connect(const ClassDescription& description);
};

} // namespace platform
