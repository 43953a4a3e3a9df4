#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/NativeValue.h"

namespace bolt::plugin {

using sim::NativeValue;

// One instance of a native plug-in class: the native protocols it adopts and the instance methods it
// answers, by selector (one argument per colon). A method answers nil for "nothing"; a method that
// returns a plain boolean answers nil for no and a number for yes, as the platform's messaging does.
class NativePluginObject {
public:
    using Method = std::function<NativeValue(const std::vector<NativeValue>& arguments)>;

    explicit NativePluginObject(std::string className) : _className(std::move(className)) {}
    virtual ~NativePluginObject() = default;

    const std::string& className() const { return _className; }

    void adopt(const std::string& protocol) { _protocols.insert(protocol); }
    bool conformsTo(const std::string& protocol) const { return _protocols.count(protocol) != 0; }

    void addMethod(const std::string& selector, Method method) { _methods[selector] = std::move(method); }
    bool respondsTo(const std::string& selector) const { return _methods.count(selector) != 0; }
    // Runs the method; nil when the object does not answer the selector or the argument count
    // does not match the selector's colons.
    NativeValue perform(const std::string& selector, const std::vector<NativeValue>& arguments = {});

private:
    std::string _className;
    std::set<std::string> _protocols;
    std::map<std::string, Method> _methods;
};

// The native plug-in classes the factory may instantiate. Plug-in names arrive from scripts and
// configuration, so a name is only ever looked up here: nothing outside this table is made.
class NativePluginClasses {
public:
    using Maker = std::function<std::shared_ptr<NativePluginObject>()>;

    // False (nothing changed) for a name that is empty, too long or not an identifier.
    static bool registerClass(const std::string& name, Maker maker);
    static void unregisterClass(const std::string& name);
    static bool isRegistered(const std::string& name);
    // A new instance, or null when the class is not registered or its maker gives none.
    static std::shared_ptr<NativePluginObject> instantiate(const std::string& name);

    static constexpr size_t kMaxNameLength = 128;
};

}  // namespace bolt::plugin
