/*
 * Holds the table of native plug-in classes and runs methods on their instances by selector. A
 * class is registered as a name and a maker function; instantiate looks the name up and runs the
 * maker. One mutex guards the table, while an instance's own methods are not locked.
 */
#include "plugin/protocols/platform/ios/NativePlugin.h"

#include <cctype>
#include <mutex>

namespace bolt::plugin {

namespace {

std::mutex& classesLock() {
    static std::mutex lock;
    return lock;
}

std::map<std::string, NativePluginClasses::Maker>& classes() {
    static std::map<std::string, NativePluginClasses::Maker> table;
    return table;
}

bool isClassName(const std::string& name) {
    if (name.empty() || name.size() > NativePluginClasses::kMaxNameLength) return false;
    if (std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name) {
        // The cast matters because isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

// Gives the number of arguments a selector expects: "login" has 0, "configDeveloperInfo:" has 1.
size_t colons(const std::string& selector) {
    size_t count = 0;
    for (char c : selector) count += c == ':';
    return count;
}

}  // namespace

NativeValue NativePluginObject::perform(const std::string& selector,
                                        const std::vector<NativeValue>& arguments) {
    auto it = _methods.find(selector);
    if (it == _methods.end() || colons(selector) != arguments.size()) return NativeValue();
    return it->second(arguments);
}

bool NativePluginClasses::registerClass(const std::string& name, Maker maker) {
    if (!isClassName(name) || !maker) return false;
    std::lock_guard<std::mutex> guard(classesLock());
    // Registering a name again replaces its maker; existing instances are not touched.
    classes()[name] = std::move(maker);
    return true;
}

void NativePluginClasses::unregisterClass(const std::string& name) {
    std::lock_guard<std::mutex> guard(classesLock());
    classes().erase(name);
}

bool NativePluginClasses::isRegistered(const std::string& name) {
    std::lock_guard<std::mutex> guard(classesLock());
    return classes().count(name) != 0;
}

std::shared_ptr<NativePluginObject> NativePluginClasses::instantiate(const std::string& name) {
    Maker maker;
    {
        std::lock_guard<std::mutex> guard(classesLock());
        auto it = classes().find(name);
        if (it == classes().end()) return nullptr;
        // The maker is copied and run after the lock is released, since one that uses this table
        // would otherwise block on the non-recursive mutex.
        maker = it->second;
    }
    return maker();
}

}  // namespace bolt::plugin
