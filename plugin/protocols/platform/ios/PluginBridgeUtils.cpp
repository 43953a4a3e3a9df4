/*
 * Connects C++ plug-in objects to their native instances. Two tables, changed together by
 * registerNative and forget, lead from protocol to native object and back. A call by name finds
 * the record, builds the selector, checks that the object answers it and turns the native result
 * into a C++ type, with nil as the answer when a step fails. The tables have no lock, so their use
 * must not overlap between threads. Logging and version comparison also live here.
 */
#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "plugin/protocols/PluginProtocol.h"

namespace bolt::plugin {

namespace {

std::map<PluginProtocol*, std::unique_ptr<PluginBridgeUtils::NativePluginRecord>>& pluginRecords() {
    static std::map<PluginProtocol*, std::unique_ptr<PluginBridgeUtils::NativePluginRecord>> records;
    return records;
}

// The reverse table holds plain pointers; the shared ownership is in the record, so an entry here
// must go before its record does.
std::map<const NativePluginObject*, PluginProtocol*>& pluginsByNativeObject() {
    static std::map<const NativePluginObject*, PluginProtocol*> plugins;
    return plugins;
}

std::function<void(const std::string&)>& logSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

NativeValue invokeSelector(PluginProtocol* protocol, const char* name, const NativeValue* argument) {
    if (!name || !*name) return NativeValue();
    auto* record = PluginBridgeUtils::findRecord(protocol);
    if (!record) {
        PluginBridgeUtils::log("Plugin %s not right initilized", protocol ? protocol->getPluginName() : "");
        return NativeValue();
    }
    // An argument adds a colon, so "share" becomes "share:" and the two forms are separate methods
    // to the native object.
    std::string selector = argument ? std::string(name) + ":" : std::string(name);
    // Checked here so that a missing method is logged; perform alone would return nil silently.
    if (!record->object->respondsTo(selector)) {
        PluginBridgeUtils::log("Can't find function '%s' in class '%s'", selector.c_str(),
                               record->className.c_str());
        return NativeValue();
    }
    return argument ? record->object->perform(selector, {*argument}) : record->object->perform(selector);
}

}  // namespace

namespace PluginBridgeUtils {

void registerNative(PluginProtocol* protocol, std::shared_ptr<NativePluginObject> object,
                    const std::string& className) {
    // Drops any earlier pairing first, so the old native object does not keep a reverse entry.
    // Registering a null object therefore just removes the pairing.
    forget(protocol);
    if (!protocol || !object) return;
    // Must come before the record is built, because the move there empties object.
    pluginsByNativeObject()[object.get()] = protocol;
    pluginRecords()[protocol] =
        std::make_unique<NativePluginRecord>(NativePluginRecord{std::move(object), className});
}

NativePluginRecord* findRecord(PluginProtocol* protocol) {
    auto it = pluginRecords().find(protocol);
    return it == pluginRecords().end() ? nullptr : it->second.get();
}

PluginProtocol* findPlugin(const NativePluginObject* object) {
    auto it = pluginsByNativeObject().find(object);
    return it == pluginsByNativeObject().end() ? nullptr : it->second;
}

void forget(PluginProtocol* protocol) {
    auto it = pluginRecords().find(protocol);
    if (it == pluginRecords().end()) return;
    // The record is moved out so that the native object outlives both erasures. If this was its
    // last owner, it is destroyed on return, when neither table mentions it.
    std::unique_ptr<NativePluginRecord> record = std::move(it->second);
    pluginRecords().erase(it);
    if (record && record->object) pluginsByNativeObject().erase(record->object.get());
}

NativeValue toNativeValue(const PluginParam* param) {
    if (!param) return NativeValue();
    switch (param->getCurrentType()) {
        case PluginParam::Int:
            return NativeValue::fromInt(param->getIntValue());
        case PluginParam::Float:
            return NativeValue::fromFloat(param->getFloatValue());
        case PluginParam::Bool:
            return NativeValue::fromBool(param->getBoolValue());
        case PluginParam::String:
            return NativeValue::fromString(param->getStringValue());
        case PluginParam::StringDict:
            return toNativeDictionary(&param->getStrMapValue());
        case PluginParam::ParamDict: {
            sim::NativeDictionary dictionary;
            for (const auto& [key, value] : param->getMapValue()) {
                NativeValue converted = toNativeValue(value);
                // Values without a native form are left out: a null parameter under "a" gives a
                // dictionary with no "a" at all.
                if (!converted.isNil()) dictionary[key] = std::move(converted);
            }
            return NativeValue::fromDictionary(std::move(dictionary));
        }
        default:
            return NativeValue();
    }
}

NativeValue toNativeDictionary(const std::map<std::string, std::string>* strings) {
    // A null map gives nil, while an empty map gives an empty dictionary, so the receiver can tell
    // "none" from "no entries".
    if (!strings) return NativeValue();
    sim::NativeDictionary dictionary;
    for (const auto& [key, value] : *strings) dictionary[key] = NativeValue::fromString(value);
    return NativeValue::fromDictionary(std::move(dictionary));
}

NativeValue invoke(PluginProtocol* protocol, const char* name) {
    return invokeSelector(protocol, name, nullptr);
}
NativeValue invoke(PluginProtocol* protocol, const char* name, const NativeValue& argument) {
    return invokeSelector(protocol, name, &argument);
}

// Typed results: none reads as 0, false or an empty text; any answer at all reads as true.
static int asInt(const NativeValue& v) {
    return v.isNil() ? 0 : v.intValue();
}
static float asFloat(const NativeValue& v) {
    return v.isNil() ? 0.0f : v.floatValue();
}
// Tests for presence and not for value, so a native method must answer nil to say no; a number 0
// would read as true.
static bool asBool(const NativeValue& v) {
    return !v.isNil();
}
static std::string asString(const NativeValue& v) {
    return v.isNil() ? std::string() : v.stringValue();
}

int invokeForInt(PluginProtocol* p, const char* n) {
    return asInt(invoke(p, n));
}
int invokeForInt(PluginProtocol* p, const char* n, const NativeValue& a) {
    return asInt(invoke(p, n, a));
}
float invokeForFloat(PluginProtocol* p, const char* n) {
    return asFloat(invoke(p, n));
}
float invokeForFloat(PluginProtocol* p, const char* n, const NativeValue& a) {
    return asFloat(invoke(p, n, a));
}
bool invokeForBool(PluginProtocol* p, const char* n) {
    return asBool(invoke(p, n));
}
bool invokeForBool(PluginProtocol* p, const char* n, const NativeValue& a) {
    return asBool(invoke(p, n, a));
}
std::string invokeForString(PluginProtocol* p, const char* n) {
    return asString(invoke(p, n));
}
std::string invokeForString(PluginProtocol* p, const char* n, const NativeValue& a) {
    return asString(invoke(p, n, a));
}

NativePluginObject* adopting(PluginProtocol* protocol, const char* nativeProtocol) {
    auto* record = findRecord(protocol);
    // The object needs no null test because registerNative does not store a record without one.
    return record && record->object->conformsTo(nativeProtocol) ? record->object.get() : nullptr;
}

void sendDeveloperInfo(PluginProtocol* protocol, const char* nativeProtocol,
                       const std::map<std::string, std::string>& info) {
    if (info.empty()) {
        log("The developer info is empty for %s!", protocol->getPluginName());
        return;
    }
    // Goes straight to perform, so an object that adopts the protocol but lacks the method ignores
    // the info without a log line.
    if (auto* object = adopting(protocol, nativeProtocol))
        object->perform("configDeveloperInfo:", {toNativeDictionary(&info)});
}

void log(const char* format, ...) {
    char buffer[257] = {0};
    va_list args;
    va_start(args, format);
    // The limit of 256 includes the terminator, so a 300-character message is cut to its first
    // 255.
    vsnprintf(buffer, 256, format, args);
    va_end(args);
    std::printf("Plugin-x: %s\n", buffer);
    std::fflush(stdout);
    // The sink gets the message without the "Plugin-x: " prefix or the line break.
    if (logSink()) logSink()(buffer);
}

void setLogSink(std::function<void(const std::string&)> sink) {
    logSink() = std::move(sink);
}

std::string maskSecret(const std::string& secret) {
    // A secret of 40 characters shows as "<40 characters hidden>".
    return "<" + std::to_string(secret.size()) + " characters hidden>";
}

}  // namespace PluginBridgeUtils

// Compares one component of each text per round until they differ. "10.0" against "8.0" ends at
// once with 10 over 8, giving 1. For "8" and "8.0" the first round ties, then the finished text
// supplies 0 against 0, and the result is 0.
int compareVersions(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        auto component = [](const std::string& text, size_t& at) {
            unsigned long long value = 0;
            bool digits = true;
            size_t end = text.find('.', at);
            if (end == std::string::npos) end = text.size();
            for (size_t k = at; k < end; ++k) {
                char c = text[k];
                if (c < '0' || c > '9') {
                    // One other character voids the whole component, digits before it included:
                    // "8.1b" compares as 8.0 and so comes before "8.1".
                    digits = false;
                    break;
                }
                // Stops adding digits once the value reaches 1000000000, which rules out overflow.
                // 12345678901 is held as 1234567890, so it ties with other numbers that share
                // those first ten digits.
                if (value < 1000000000ULL) value = value * 10 + static_cast<unsigned>(c - '0');
            }
            // Steps past the dot, or stays at the end of the text, where later rounds read an
            // empty component as 0.
            at = end < text.size() ? end + 1 : text.size();
            return digits ? value : 0ULL;
        };
        unsigned long long x = component(a, i), y = component(b, j);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace bolt::plugin
