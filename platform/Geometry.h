#pragma once

namespace platform {

// Screen coordinates in points: origin at the lower-left corner of the primary screen, y grows
// upward. The Qt backend converts from its top-left, y-down geometry at the boundary.
struct Point {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;
    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace platform
