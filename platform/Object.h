#pragma once

namespace platform {

// Root of every class that an interface file can name: instances are created and owned by the
// loaded interface and reached by the class registry's outlets and actions.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;
};

// Handed to the delegate when launching has finished; it carries nothing the delegate reads.
struct Notification {};

// The application's delegate: called once when launching has finished.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching(const Notification& notification) = 0;
};

} // namespace platform
