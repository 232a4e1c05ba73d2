// Qt backend: the registry of compiled interfaces by name. Provides registering and building;
// leaves what the widgets mean to LoadedInterface.cpp.

#include "platform/qt/CompiledForm.h"

#include <functional>
#include <map>

namespace platform::qt {

namespace {
// Made on first use: the forms register themselves from static objects in other files.
std::map<std::string, FormBuilder, std::less<>>& forms() {
    static std::map<std::string, FormBuilder, std::less<>> registered;
    return registered;
}
} // namespace

void registerCompiledForm(std::string name, FormBuilder build) {
    forms().insert_or_assign(std::move(name), build);
}

std::unique_ptr<QWidget> buildCompiledForm(std::string_view name) {
    const auto form = forms().find(name);
    return form != forms().end() ? form->second() : nullptr;
}

} // namespace platform::qt
