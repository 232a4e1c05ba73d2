#pragma once

// Qt backend: the interfaces compiled into the program with uic, each registered under the name
// the program loads it by. Leaves outlets, actions and views to LoadedInterface.cpp.

#include <QWidget>

#include <memory>
#include <string>
#include <string_view>

namespace platform::qt {

using FormBuilder = std::unique_ptr<QWidget> (*)();

void registerCompiledForm(std::string name, FormBuilder build);
// The widget tree of the form of that name, or none when no such form is compiled in.
std::unique_ptr<QWidget> buildCompiledForm(std::string_view name);

template <class Form> std::unique_ptr<QWidget> buildForm() {
    auto root = std::make_unique<QWidget>();
    Form().setupUi(root.get());
    return root;
}

// Registers the uic form `Form` under `name` while the program runs: a static object of the
// program's own files, so that the name is known before main.
template <class Form> class CompiledForm {
public:
    explicit CompiledForm(std::string name) {
        registerCompiledForm(std::move(name), &buildForm<Form>);
    }
};

} // namespace platform::qt
