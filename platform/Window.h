#pragma once

#include "platform/Geometry.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Object;
struct BackendAccess;

// A top-level window of the loaded interface. The interface owns it; others hold std::weak_ptr.
// Once its widget is gone every operation does nothing and frame() is empty.
class Window {
public:
    struct Impl;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Rect frame() const;
    void setMinSize(Size size);
    void setMaxSize(Size size);
    void setMovableByWindowBackground(bool movable);
    bool isMovableByWindowBackground() const;
    void makeKeyAndOrderFront(const Object* sender);
    void setOrderedIndex(int index);
    void setFrameOrigin(Point origin);

    // The summary that assistive tools (screen readers) read for the window. Does nothing when
    // that summary is already set, so that an unchanged one sends no change event.
    void setAccessibilityDescription(std::string_view description);
    std::string accessibilityDescription() const;

private:
    // Made and reached by the backend alone, through its own BackendAccess.
    friend struct BackendAccess;
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
