#pragma once

// How the interface's windows and their widgets appear to assistive tools (AT-SPI screen readers).

namespace platform::qt {

// The dynamic property that keeps a widget out of its window's accessible children when false:
// for text that only repeats, for the eye, what a neighbour's accessible name already says. Set it
// in the interface file (stdset="0") on the window's direct children.
constexpr char accessibilityElementProperty[] = "accessibilityElement";

// Makes plain top-level widgets read as frames (windows) rather than as fillers, and honours
// accessibilityElementProperty among their children. Needs the QApplication; call it before any
// window is made, since Qt keeps the first accessible object it makes for a widget. Calling it
// again does nothing.
void installAccessibleWindows();

} // namespace platform::qt
