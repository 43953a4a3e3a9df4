#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "plugin/protocols/PluginParam.h"

namespace bolt::plugin {

// The result callback used across the plug-in layer: (code, message).
using PluginCallback = std::function<void(int, std::string&)>;

// A protocol object: the engine side of one loaded plug-in, paired with its native instance by
// PluginBridgeUtils. Calls go to the native instance by operation name.
//
// Reference counted: the plug-in manager owns one reference, and a call that runs script code (a
// script's call on the plug-in, a result the plug-in reports to its listener or callback) holds
// another, so that a script unloading the plug-in from inside such a call does not delete it under
// the call: the manager forgets it at once and it is deleted when the last holder lets go.
class PluginProtocol : public Ref {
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

    // Told of every protocol object as it is destroyed (the script host lets go of the result
    // function a script gave it). One observer; null removes it.
    using DestructionObserver = void (*)(PluginProtocol* protocol);
    static void setDestructionObserver(DestructionObserver observer);

private:
    std::string _pluginName;
};

}  // namespace bolt::plugin
