#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct BackendAccess;

// A text field of the loaded interface whose whole text is replaced at once.
class TextField {
public:
    struct Impl;
    ~TextField();
    TextField(const TextField&) = delete;
    TextField& operator=(const TextField&) = delete;

    // Replaces the whole text; does nothing when the text is already shown, so an unchanged
    // tick causes no repaint.
    void setStringValue(std::string_view text);
    std::string stringValue() const;

    // What assistive tools (screen readers) read as the field's name in place of its bare text.
    // Does nothing when that name is already set, so that an unchanged name sends no change event.
    void setAccessibilityLabel(std::string_view label);
    std::string accessibilityLabel() const;

private:
    // Made and reached by the backend alone, through its own BackendAccess.
    friend struct BackendAccess;
    explicit TextField(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
