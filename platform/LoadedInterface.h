#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct BackendAccess;
class Object;
class TextField;
class Window;

// A loaded interface, compiled into the program from its Designer file: it owns its windows, views
// and top-level objects (the delegate among them) and has connected their outlets and actions by
// name. The toolkit's application object must exist before loading.
class LoadedInterface {
public:
    // The name under which every program compiles in its main interface.
    static constexpr std::string_view mainInterfaceName = "MainWindow";

    // Returns nothing when no interface of that name is compiled in.
    static std::unique_ptr<LoadedInterface> load(const std::string& name);
    ~LoadedInterface();
    LoadedInterface(const LoadedInterface&) = delete;
    LoadedInterface& operator=(const LoadedInterface&) = delete;

    // The object made the application's delegate, or none.
    Object* delegate() const;
    std::shared_ptr<Window> window() const;
    // The text field of that name, or none.
    std::shared_ptr<TextField> textField(std::string_view name) const;
    // Sends the command of that name as the user's choice of it would.
    void triggerCommand(std::string_view name) const;

    struct Impl;

private:
    // Made and reached by the backend alone, through its own BackendAccess.
    friend struct BackendAccess;
    explicit LoadedInterface(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
