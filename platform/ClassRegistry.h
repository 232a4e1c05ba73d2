#pragma once

#include "platform/Geometry.h"
#include "platform/Object.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class TextField;
class View;
class Window;

// What the interface loader needs to know of a class that an interface file names: how to make
// an instance, and its outlets and actions by name. The platform never names the system's classes;
// the system's code registers them.
struct ClassDescription {
    // For a controller class (the application's delegate and other top-level objects).
    std::function<std::unique_ptr<Object>()> create;
    // For a view class placed in a window.
    std::function<std::unique_ptr<View>(Rect frame)> createView;
    std::map<std::string, std::function<void(Object&, std::weak_ptr<Window>)>, std::less<>>
        windowOutlets;
    std::map<std::string, std::function<void(Object&, std::shared_ptr<TextField>)>, std::less<>>
        textFieldOutlets;
    std::map<std::string, std::function<void(Object&, const Object* sender)>, std::less<>> actions;
};

class ClassRegistry {
public:
    static ClassRegistry& shared();
    void add(std::string name, ClassDescription description);
    void remove(std::string_view name);
    const ClassDescription* find(std::string_view name) const;

private:
    std::map<std::string, ClassDescription, std::less<>> classes_;
};

// Keeps a class registered for as long as it lives.
class ClassRegistration {
public:
    ClassRegistration(std::string name, ClassDescription description);
    ~ClassRegistration();
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;

private:
    std::string name_;
};

// Typed construction of a ClassDescription from member functions of T.
template <class T> class ClassBuilder {
public:
    ClassBuilder& creator(std::function<std::unique_ptr<T>()> make) {
        description_.create = [make = std::move(make)]() -> std::unique_ptr<Object> {
            return make();
        };
        return *this;
    }
    ClassBuilder& viewCreator() {
        description_.createView = [](Rect frame) -> std::unique_ptr<View> {
            return std::make_unique<T>(frame);
        };
        return *this;
    }
    ClassBuilder& outlet(std::string name, void (T::*setter)(std::weak_ptr<Window>)) {
        description_.windowOutlets.emplace(std::move(name),
                                           [setter](Object& object, std::weak_ptr<Window> value) {
                                               (static_cast<T&>(object).*setter)(std::move(value));
                                           });
        return *this;
    }
    ClassBuilder& outlet(std::string name, void (T::*setter)(std::shared_ptr<TextField>)) {
        description_.textFieldOutlets.emplace(
            std::move(name), [setter](Object& object, std::shared_ptr<TextField> value) {
                (static_cast<T&>(object).*setter)(std::move(value));
            });
        return *this;
    }
    ClassBuilder& action(std::string name, void (T::*method)(const Object* sender)) {
        description_.actions.emplace(std::move(name),
                                     [method](Object& object, const Object* sender) {
                                         (static_cast<T&>(object).*method)(sender);
                                     });
        return *this;
    }
    ClassDescription build() { return std::move(description_); }

private:
    ClassDescription description_;
};

} // namespace platform
