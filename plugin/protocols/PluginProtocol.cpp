/*
 * Carries engine calls to a plug-in's native object by operation name. The generic calls gather
 * their parameters into a vector, and callNative finds the bridge record, packs the parameters and
 * invokes the operation; each caller then converts the result to its own return type. The version
 * and debug calls take a second path, which checks that the native object answers the selector
 * before performing it. Both paths depend on the record that the bridge keeps until the protocol
 * object is destroyed.
 */
#include "plugin/protocols/PluginProtocol.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"

namespace bolt::plugin {

namespace {

PluginProtocol::DestructionObserver destructionObserver = nullptr;

// Reads arguments until a null one, so a variadic call must end its list with null: (a, b,
// nullptr) gives two parameters. A null `first` gives none, and no further argument is read.
std::vector<PluginParam*> collect(PluginParam* first, va_list args) {
    std::vector<PluginParam*> params;
    for (PluginParam* p = first; p; p = va_arg(args, PluginParam*)) params.push_back(p);
    return params;
}

// The generic call: no parameter calls the bare name, one passes its value, two or more pass one
// dictionary {"Param1": ..., "Param2": ...} built up to the first null entry.
bool callNative(PluginProtocol* protocol, const char* name, const std::vector<PluginParam*>& params,
                NativeValue* result) {
    // Without a record the result is left untouched, and the callers answer their empty value.
    if (!PluginBridgeUtils::findRecord(protocol)) {
        PluginBridgeUtils::log("Can't find OC data for plugin : %s", protocol->getPluginName());
        return false;
    }
    if (params.empty()) {
        *result = PluginBridgeUtils::invoke(protocol, name);
    } else if (params.size() == 1) {
        *result = PluginBridgeUtils::invoke(protocol, name, PluginBridgeUtils::toNativeValue(params[0]));
    } else {
        // Keys count from 1, so index 0 becomes "Param1". The list {a, null, c} has size 3 and
        // still comes here, but the loop stops at the null and only "Param1" is passed.
        std::map<std::string, PluginParam*> entries;
        for (size_t i = 0; i < params.size() && params[i]; ++i)
            entries["Param" + std::to_string(i + 1)] = params[i];
        // Copies the map but not the parameters it points to; those remain the caller's and must
        // live until the call returns.
        PluginParam all(entries);
        *result = PluginBridgeUtils::invoke(protocol, name, PluginBridgeUtils::toNativeValue(&all));
    }
    return true;
}

}  // namespace

void PluginProtocol::setDestructionObserver(DestructionObserver observer) {
    destructionObserver = observer;
}

PluginProtocol::~PluginProtocol() {
    // The observer runs while the bridge still has the record, so it can look the plug-in up. The
    // subclass part is already destroyed by now: the observer may use the object only as a
    // PluginProtocol.
    if (destructionObserver) destructionObserver(this);
    PluginBridgeUtils::forget(this);
}

namespace {

// The record's native object when it answers the selector; otherwise logs why not (the message
// for a protocol object without record is the caller's) and answers null.
NativePluginObject* answering(PluginProtocol* protocol, const char* selector, const char* shownName,
                              const std::string& notInitialized) {
    auto* record = PluginBridgeUtils::findRecord(protocol);
    if (!record) {
        PluginBridgeUtils::log("%s", notInitialized.c_str());
        return nullptr;
    }
    if (!record->object->respondsTo(selector)) {
        PluginBridgeUtils::log("Can't find function '%s' in class '%s'", shownName,
                               record->className.c_str());
        return nullptr;
    }
    // The record keeps ownership; the pointer is good only as long as the record is, so callers
    // use it at once and do not store it.
    return record->object.get();
}

// Accepts the null that `answering` gives on failure, so the two can be chained. No object and a
// nil result both become an empty text.
std::string versionText(NativePluginObject* object, const char* selector) {
    if (!object) return {};
    NativeValue v = object->perform(selector);
    return v.isNil() ? std::string() : v.stringValue();
}

std::string notInitialized(const char* name) {
    return std::string("Plugin ") + name + " is not initialized";
}

}  // namespace

std::string PluginProtocol::getPluginVersion() {
    // Here the log message names the object by its address, not by its plug-in name. A 64-bit
    // pointer printed as 0x and 16 digits takes 18 characters and the terminator, which fits in
    // 32.
    char address[32];
    std::snprintf(address, sizeof(address), "%p", static_cast<void*>(this));
    return versionText(answering(this, "getPluginVersion", "getPluginVersion", notInitialized(address)),
                       "getPluginVersion");
}

std::string PluginProtocol::getSDKVersion() {
    return versionText(answering(this, "getSDKVersion", "getSDKVersion", notInitialized(getPluginName())),
                       "getSDKVersion");
}

void PluginProtocol::setDebugMode(bool debug) {
    // The colon belongs to the selector, which takes one argument; the name shown in the log goes
    // without it.
    if (auto* object = answering(this, "setDebugMode:", "setDebugMode", notInitialized(getPluginName()))) {
        object->perform("setDebugMode:", {NativeValue::fromChar(debug ? 1 : 0)});
    }
}

void PluginProtocol::callFuncWithParam(const char* name, PluginParam* param, ...) {
    va_list args;
    va_start(args, param);
    auto params = collect(param, args);
    va_end(args);
    // `params` is a vector, so this picks the overload below and not this function again.
    callFuncWithParam(name, params);
}

void PluginProtocol::callFuncWithParam(const char* name, std::vector<PluginParam*> params) {
    NativeValue ignored;
    callNative(this, name, params, &ignored);
}

std::string PluginProtocol::callStringFuncWithParam(const char* name, PluginParam* param, ...) {
    va_list args;
    va_start(args, param);
    auto params = collect(param, args);
    va_end(args);
    return callStringFuncWithParam(name, params);
}

std::string PluginProtocol::callStringFuncWithParam(const char* name, std::vector<PluginParam*> params) {
    NativeValue result;
    // An empty text can therefore mean a missing record, a nil result or a result that is itself
    // empty; the caller cannot tell them apart.
    if (!callNative(this, name, params, &result) || result.isNil()) return {};
    return result.stringValue();
}

bool PluginProtocol::callBoolFuncWithParam(const char* name, PluginParam* param, ...) {
    va_list args;
    va_start(args, param);
    auto params = collect(param, args);
    va_end(args);
    return callBoolFuncWithParam(name, params);
}

bool PluginProtocol::callBoolFuncWithParam(const char* name, std::vector<PluginParam*> params) {
    NativeValue result;
    return callNative(this, name, params, &result) && !result.isNil();
}

int PluginProtocol::callIntFuncWithParam(const char* name, std::vector<PluginParam*> params) {
    NativeValue result;
    // Zero stands for a missing record or a nil result as well as for a real 0; the float call
    // below works the same way.
    if (!callNative(this, name, params, &result) || result.isNil()) return 0;
    return result.intValue();
}

float PluginProtocol::callFloatFuncWithParam(const char* name, std::vector<PluginParam*> params) {
    NativeValue result;
    if (!callNative(this, name, params, &result) || result.isNil()) return 0.0f;
    return result.floatValue();
}

}  // namespace bolt::plugin
