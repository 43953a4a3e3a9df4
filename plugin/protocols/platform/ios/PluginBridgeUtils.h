#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "plugin/protocols/PluginParam.h"
#include "plugin/protocols/platform/ios/NativePlugin.h"

namespace bolt::plugin {

class PluginProtocol;

// The registry pairing protocol objects with native plug-in instances, value conversion, calls by
// name and the layer's log line.
namespace PluginBridgeUtils {

struct NativePluginRecord {
    std::shared_ptr<NativePluginObject> object;
    std::string className;
};

void registerNative(PluginProtocol* protocol, std::shared_ptr<NativePluginObject> object,
                    const std::string& className);
NativePluginRecord* findRecord(PluginProtocol* protocol);
PluginProtocol* findPlugin(const NativePluginObject* object);
void forget(PluginProtocol* protocol);

// Nil for a null parameter or one of kind None.
NativeValue toNativeValue(const PluginParam* param);
NativeValue toNativeDictionary(const std::map<std::string, std::string>* strings);

NativeValue invoke(PluginProtocol* protocol, const char* name);
NativeValue invoke(PluginProtocol* protocol, const char* name, const NativeValue& argument);
int invokeForInt(PluginProtocol* protocol, const char* name);
int invokeForInt(PluginProtocol* protocol, const char* name, const NativeValue& argument);
float invokeForFloat(PluginProtocol* protocol, const char* name);
float invokeForFloat(PluginProtocol* protocol, const char* name, const NativeValue& argument);
bool invokeForBool(PluginProtocol* protocol, const char* name);
bool invokeForBool(PluginProtocol* protocol, const char* name, const NativeValue& argument);
std::string invokeForString(PluginProtocol* protocol, const char* name);
std::string invokeForString(PluginProtocol* protocol, const char* name, const NativeValue& argument);

// The protocol object's native instance when it adopts the native protocol; null otherwise (no log:
// a plug-in of another kind silently receives nothing).
NativePluginObject* adopting(PluginProtocol* protocol, const char* nativeProtocol);

// configDeveloperInfo of every protocol kind: an empty map is refused with a log line, otherwise
// "configDeveloperInfo:" goes to the native object when it adopts the kind's native protocol.
void sendDeveloperInfo(PluginProtocol* protocol, const char* nativeProtocol,
                       const std::map<std::string, std::string>& info);

// "Plugin-x: " and the message (at most 255 characters) on standard output, and to the sink when
// one is set (tests read the layer's log through it).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void setLogSink(std::function<void(const std::string&)> sink);

// What the log may show of a secret such as an access token: its length and nothing of its text.
std::string maskSecret(const std::string& secret);

}  // namespace PluginBridgeUtils

// Numeric comparison of dotted version texts ("10.0" is later than "8.0"; "8" equals "8.0"): -1, 0
// or 1. A component that is not a number counts as 0.
int compareVersions(const std::string& a, const std::string& b);

}  // namespace bolt::plugin
