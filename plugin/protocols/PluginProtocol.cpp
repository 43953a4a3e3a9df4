#include "plugin/protocols/PluginProtocol.h"

#include <cstdarg>
#include <memory>

#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"

namespace bolt::plugin {

namespace {

PluginProtocol::DestructionObserver destructionObserver = nullptr;

std::vector<PluginParam*> collect(PluginParam* first, va_list args) {
    std::vector<PluginParam*> params;
    for (PluginParam* p = first; p; p = va_arg(args, PluginParam*)) params.push_back(p);
    return params;
}

// The generic call: no parameter calls the bare name, one passes its value, two or more pass one
// dictionary {"Param1": ..., "Param2": ...} built up to the first null entry.
bool callNative(PluginProtocol* protocol, const char* name, const std::vector<PluginParam*>& params,
                NativeValue* result) {
    if (!PluginBridgeUtils::findRecord(protocol)) {
        PluginBridgeUtils::log("Can't find OC data for plugin : %s", protocol->getPluginName());
        return false;
    }
    if (params.empty()) {
        *result = PluginBridgeUtils::invoke(protocol, name);
    } else if (params.size() == 1) {
        *result = PluginBridgeUtils::invoke(protocol, name, PluginBridgeUtils::toNativeValue(params[0]));
    } else {
        std::map<std::string, PluginParam*> entries;
        for (size_t i = 0; i < params.size() && params[i]; ++i)
            entries["Param" + std::to_string(i + 1)] = params[i];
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
    if (destructionObserver) destructionObserver(this);
    PluginBridgeUtils::forget(this);
}

std::string PluginProtocol::getPluginVersion() {
    auto* record = PluginBridgeUtils::findRecord(this);
    if (!record) {
        PluginBridgeUtils::log("Plugin %p is not initialized", static_cast<void*>(this));
        return {};
    }
    if (!record->object->respondsTo("getPluginVersion")) {
        PluginBridgeUtils::log("Can't find function 'getPluginVersion' in class '%s'",
                               record->className.c_str());
        return {};
    }
    NativeValue v = record->object->perform("getPluginVersion");
    return v.isNil() ? std::string() : v.stringValue();
}

std::string PluginProtocol::getSDKVersion() {
    auto* record = PluginBridgeUtils::findRecord(this);
    if (!record) {
        PluginBridgeUtils::log("Plugin %s is not initialized", getPluginName());
        return {};
    }
    if (!record->object->respondsTo("getSDKVersion")) {
        PluginBridgeUtils::log("Can't find function 'getSDKVersion' in class '%s'",
                               record->className.c_str());
        return {};
    }
    NativeValue v = record->object->perform("getSDKVersion");
    return v.isNil() ? std::string() : v.stringValue();
}

void PluginProtocol::setDebugMode(bool debug) {
    auto* record = PluginBridgeUtils::findRecord(this);
    if (!record) {
        PluginBridgeUtils::log("Plugin %s is not initialized", getPluginName());
        return;
    }
    if (!record->object->respondsTo("setDebugMode:")) {
        PluginBridgeUtils::log("Can't find function 'setDebugMode' in class '%s'", record->className.c_str());
        return;
    }
    record->object->perform("setDebugMode:", {NativeValue::fromChar(debug ? 1 : 0)});
}

void PluginProtocol::callFuncWithParam(const char* name, PluginParam* param, ...) {
    va_list args;
    va_start(args, param);
    auto params = collect(param, args);
    va_end(args);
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
    if (!callNative(this, name, params, &result) || result.isNil()) return 0;
    return result.intValue();
}

float PluginProtocol::callFloatFuncWithParam(const char* name, std::vector<PluginParam*> params) {
    NativeValue result;
    if (!callNative(this, name, params, &result) || result.isNil()) return 0.0f;
    return result.floatValue();
}

}  // namespace bolt::plugin
