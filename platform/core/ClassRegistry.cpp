#include "platform/ClassRegistry.h"

#include <utility>

namespace platform {

ClassRegistry& ClassRegistry::shared() {
    // Function-local so that registrations made by other files' static objects find it built,
    // whatever order the linker gives their initializers.
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::add(std::string name, ClassDescription description) {
    classes_.insert_or_assign(std::move(name), std::move(description));
}

void ClassRegistry::remove(std::string_view name) {
    if (auto found = classes_.find(name); found != classes_.end())
        classes_.erase(found);
}

const ClassDescription* ClassRegistry::find(std::string_view name) const {
    auto found = classes_.find(name);
    return found == classes_.end() ? nullptr : &found->second;
}

ClassRegistration::ClassRegistration(std::string name, ClassDescription description)
    : name_(std::move(name)) {
    ClassRegistry::shared().add(name_, std::move(description));
}

ClassRegistration::~ClassRegistration() {
    ClassRegistry::shared().remove(name_);
}

} // namespace platform
