#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plugin/protocols/PluginParam.h"

namespace bolt::plugin {

// The result callback used across the plug-in layer: (code, message).
using PluginCallback = std::function<void(int, std::string&)>;

// A protocol object: the engine side of one loaded plug-in, paired with its native instance by
// PluginBridgeUtils. Calls go to the native instance by operation name.
class PluginProtocol {
public:
    virtual ~PluginProtocol();

    void setPluginName(const char* name) { _pluginName = name ? name : ""; }
    const char* getPluginName() const { return _pluginName.c_str(); }

    std::string getPluginVersion();
    std::string getSDKVersion();
    void setDebugMode(bool debug);

    // The list forms end at the first null parameter; the caller keeps every parameter.
    void callFuncWithParam(const char* funcName, PluginParam* param, ...);
    void callFuncWithParam(const char* funcName, std::vector<PluginParam*> params);
    std::string callStringFuncWithParam(const char* funcName, PluginParam* param, ...);
    std::string callStringFuncWithParam(const char* funcName, std::vector<PluginParam*> params);
    bool callBoolFuncWithParam(const char* funcName, PluginParam* param, ...);
    bool callBoolFuncWithParam(const char* funcName, std::vector<PluginParam*> params);
    int callIntFuncWithParam(const char* funcName, std::vector<PluginParam*> params);
    float callFloatFuncWithParam(const char* funcName, std::vector<PluginParam*> params);

    // Told of every protocol object as it is destroyed (the script host empties the script
    // objects that pointed to it). One observer; null removes it.
    using DestructionObserver = void (*)(PluginProtocol* protocol);
    static void setDestructionObserver(DestructionObserver observer);

private:
    std::string _pluginName;
};

}  // namespace bolt::plugin
