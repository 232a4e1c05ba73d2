#pragma once

namespace platform {

// A mouse drag of the primary button: the pointer's movement since the previous mouse event, in
// points; deltaY grows downward.
class Event {
public:
    Event(double deltaX, double deltaY) : deltaX_(deltaX), deltaY_(deltaY) {}
    double deltaX() const { return deltaX_; }
    double deltaY() const { return deltaY_; }

private:
    double deltaX_;
    double deltaY_;
};

} // namespace platform
