/*
 * Keeps a process-wide table of classes by name, each with its own table of methods by selector. A
 * caller looks up the class, then the method, and runs it with invoke(), which turns exceptions
 * into a false result and a text. One mutex guards the registry and another each class's methods.
 * Lookups hand out shared pointers, so a method runs outside these locks and outlives its removal
 * while someone holds it.
 */
#include "sim/NativeClasses.h"

#include <algorithm>
#include <cctype>

namespace sim {

namespace native_classes_detail {

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

// Lives for the whole process, so that classes registered or looked up late in exit stay safe.
std::map<std::string, std::shared_ptr<NativeClass>>& registry() {
    static auto* classes = new std::map<std::string, std::shared_ptr<NativeClass>>();
    return *classes;
}

}  // namespace native_classes_detail

using namespace native_classes_detail;

NativeException::NativeException(std::string name, std::string reason)
    : _name(std::move(name)), _reason(std::move(reason)) {}

size_t NativeSignature::returnLength() const {
    // Only the first character of the code decides the size, so "i" gives 4 and "@" falls through
    // to 8.
    if (returnType.empty() || returnType == "v") return 0;
    switch (returnType[0]) {
        case 'c':
        case 'C':
        case 'B':
            return 1;
        case 's':
        case 'S':
            return 2;
        case 'i':
        case 'I':
        case 'f':
            return 4;
        default:
            return 8;  // objects, pointers, long long, double
    }
}

bool NativeMethod::invoke(const std::vector<NativeValue>& arguments, NativeValue* result,
                          std::string* exceptionDescription) const {
    try {
        // The result goes into a local first, so the caller's value stays untouched when the
        // method throws. Both output pointers may be null.
        NativeValue value = invoker(arguments);
        if (result) *result = std::move(value);
        return true;
    } catch (const std::exception& e) {
        if (exceptionDescription) *exceptionDescription = e.what();
    } catch (...) {
        if (exceptionDescription) *exceptionDescription = "unknown exception";
    }
    return false;
}

bool isValidSelectorName(const std::string& name) {
    if (name.empty()) return false;
    // The character functions are undefined for negative values, which a plain char can hold for
    // non-ASCII bytes, hence the cast.
    const unsigned char first = static_cast<unsigned char>(name[0]);
    if (std::isdigit(first) || first == ':') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        // The ASCII test comes first, so that a locale cannot let accented letters through.
        return u < 0x80 && (std::isalnum(u) || u == '_' || u == ':');
    });
}

size_t selectorArgumentCount(const std::string& selector) {
    // "gpLogin:" takes one argument, "getIsMute" none.
    return static_cast<size_t>(std::count(selector.begin(), selector.end(), ':'));
}

namespace native_detail {

[[noreturn]] void throwArgumentMismatch(const char* expected, const NativeValue& given) {
    // A value with an empty class name is reported as nil: "argument is nil, was expecting a
    // number".
    const std::string kind = given.className().empty() ? std::string("nil") : given.className();
    throw NativeException(NativeException::kInvalidArgument,
                          std::string("argument is ") + kind + ", was expecting " + expected);
}

}  // namespace native_detail

bool NativeClass::addMethod(const std::string& selector, NativeSignature signature, NativeInvoker invoker) {
    if (!isValidSelectorName(selector) || !invoker) return false;
    // "gpLogin:" needs exactly one argument code; with none or two it is refused before anything
    // is stored.
    if (selectorArgumentCount(selector) != signature.argumentTypes.size()) return false;
    auto method = std::make_shared<NativeMethod>();
    method->selector = selector;
    method->signature = std::move(signature);
    method->invoker = std::move(invoker);
    std::lock_guard<std::mutex> lock(_mutex);
    // The method is complete before it is published and is not changed afterwards. Replacing one
    // swaps the pointer, so a caller still holding the old method can finish with it.
    _methods[selector] = std::move(method);
    return true;
}

bool NativeClass::removeMethod(const std::string& selector) {
    std::lock_guard<std::mutex> lock(_mutex);
    return _methods.erase(selector) > 0;
}

std::shared_ptr<const NativeMethod> NativeClass::methodForSelector(const std::string& selector) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const auto it = _methods.find(selector);
    return it == _methods.end() ? nullptr : it->second;
}

std::vector<std::string> NativeClass::selectors() const {
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<std::string> names;
    // The map is ordered, so the names come out sorted.
    for (const auto& entry : _methods) names.push_back(entry.first);
    return names;
}

std::shared_ptr<NativeClass> NativeClasses::registerClass(const std::string& name) {
    std::lock_guard<std::mutex> lock(registryMutex());
    // Indexing creates an empty slot for a new name, which the next line fills. A known name gives
    // back the same class with the methods it already has.
    auto& slot = registry()[name];
    if (!slot) slot = std::make_shared<NativeClass>(name);
    return slot;
}

std::shared_ptr<NativeClass> NativeClasses::classNamed(const std::string& name) {
    std::lock_guard<std::mutex> lock(registryMutex());
    const auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second;
}

bool NativeClasses::unregisterClass(const std::string& name) {
    std::lock_guard<std::mutex> lock(registryMutex());
    // Registering the name again later makes a new class without methods; holders of the old one
    // do not see it.
    return registry().erase(name) > 0;
}

std::vector<std::string> NativeClasses::classNames() {
    std::lock_guard<std::mutex> lock(registryMutex());
    std::vector<std::string> names;
    for (const auto& entry : registry()) names.push_back(entry.first);
    return names;
}

}  // namespace sim
