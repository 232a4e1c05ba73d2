// Qt backend of platform::LoadedInterface: builds a Qt Designer form compiled in with uic, creates
// the delegate that the class registry knows, connects outlets and routes actions by object name.
// Leaves menus, the tray and Quit to the application session.

#include "platform/LoadedInterface.h"

#include "platform/ClassRegistry.h"
#include "platform/View.h"
#include "platform/qt/Accessibility.h"
#include "platform/qt/Backend.h"
#include "platform/qt/CompiledForm.h"
#include "platform/qt/LoadedInterfaceState.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QtDebug>

#include <algorithm>
#include <map>

namespace platform {

namespace {

// The dynamic property of the top-level widget that names the delegate's class.
constexpr char delegateClassProperty[] = "delegateClass";

// The dynamic property of a label that names the widest text it will be given.
constexpr char widestTextProperty[] = "widestText";

// Room for each label's widest text is kept from the start: a window whose size is fixed at launch
// must not cut off a longer text that comes later.
void keepRoomForWidestTexts(const QWidget& root) {
    for (QLabel* label : root.findChildren<QLabel*>()) {
        const QString widest = label->property(widestTextProperty).toString();
        if (widest.isEmpty())
            continue;
        const QMargins margins = label->contentsMargins();
        const int width = label->fontMetrics().size(Qt::TextSingleLine, widest).width() +
                          2 * label->margin() + margins.left() + margins.right();
        label->setMinimumWidth(std::max(width, label->minimumWidth()));
    }
}

std::unique_ptr<QWidget> buildWidgets(const std::string& name) {
    std::unique_ptr<QWidget> root = qt::buildCompiledForm(name);
    if (!root)
        qWarning("no interface named %s is compiled in", name.c_str());
    return root;
}

// The registered class that the top-level widget names as its delegate, or none.
const ClassDescription* delegateClass(const QWidget& root) {
    const QString className = root.property(delegateClassProperty).toString();
    if (className.isEmpty())
        return nullptr;
    const ClassDescription* description = ClassRegistry::shared().find(className.toStdString());
    if (!description || !description->create) {
        qWarning("the interface's delegate class %s is not registered", qPrintable(className));
        return nullptr;
    }
    return description;
}

} // namespace

std::unique_ptr<LoadedInterface> LoadedInterface::load(const std::string& name) {
    qt::installAccessibleWindows(); // before the widgets exist: Qt keeps their first reading
    auto impl = std::make_unique<Impl>();
    impl->root = buildWidgets(name);
    if (!impl->root)
        return nullptr;
    QWidget& root = *impl->root;
    // The window takes the room its content needs before anyone reads its frame (the delegate
    // fixes its size from it): larger desktop fonts and longer texts must grow the window, not
    // clip the digits.
    keepRoomForWidestTexts(root);
    if (QLayout* layout = root.layout())
        layout->activate();

    auto window = BackendAccess::makeWindow(Window::Impl{&root});
    new qt::WindowLink(window, &root);
    if (root.objectName() == QLatin1String(qt::windowObjectName))
        impl->window = window;
    impl->rootWindow = std::move(window);

    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (!label->objectName().isEmpty()) {
            impl->textFields.emplace(label->objectName().toStdString(),
                                     BackendAccess::makeTextField(TextField::Impl{label}));
        }
    }

    for (QAction* action : root.findChildren<QAction*>()) {
        impl->commands.append(action);
        if (!root.actions().contains(action))
            root.addAction(action);
    }

    if (const ClassDescription* description = delegateClass(root)) {
        impl->delegate = description->create();
        if (impl->delegate)
            impl->connect(*description);
    }
    return std::unique_ptr<LoadedInterface>(new LoadedInterface(std::move(impl)));
}

void LoadedInterface::Impl::connect(const ClassDescription& description) {
    Object& object = *delegate;
    for (const auto& [name, setter] : description.windowOutlets)
        if (root->objectName().toStdString() == name)
            setter(object, rootWindow);
    for (const auto& [name, setter] : description.textFieldOutlets)
        if (const auto field = textFields.find(name); field != textFields.end())
            setter(object, field->second);
    for (QAction* command : commands) {
        const auto action = description.actions.find(command->objectName().toStdString());
        if (action != description.actions.end()) {
            // Every way to a command (menus, keys, the tray's menu over D-Bus) ends here.
            QObject::connect(command, &QAction::triggered, command,
                             [&object, send = action->second] {
                                 const auto run = [&] { send(object, nullptr); };
                                 if (Application* application = Application::shared())
                                     BackendAccess::state(*application).runLoop.runCommand(run);
                                 else
                                     run();
                             });
        }
    }
}

LoadedInterface::LoadedInterface(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LoadedInterface::~LoadedInterface() = default;

Object* LoadedInterface::delegate() const {
    return impl_->delegate.get();
}

std::shared_ptr<Window> LoadedInterface::window() const {
    return impl_->window;
}

std::shared_ptr<TextField> LoadedInterface::textField(std::string_view name) const {
    const auto field = impl_->textFields.find(name);
    return field != impl_->textFields.end() ? field->second : nullptr;
}

void LoadedInterface::triggerCommand(std::string_view name) const {
    const QString objectName = qt::fromUtf8(name);
    for (QAction* command : impl_->commands) {
        if (command->objectName() == objectName) {
            command->trigger();
            return;
        }
    }
}

} // namespace platform
