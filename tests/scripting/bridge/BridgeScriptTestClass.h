#pragma once

// The native class that the Lua test scripts call through "LuaObjcBridge.callStaticMethod":
// "LuaBridgeTestClass", with one method per return type code and a call-back.

#include <string>
#include <thread>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"
#include "bolt/scripting/lua-bindings/bridge/LuaObjcBridge.h"
#include "sim/NativeClasses.h"

namespace bolt {
namespace script_test {

inline void registerBridgeScriptTestClass() {
    using sim::NativeValue;
    auto cls = sim::NativeClasses::registerClass("LuaBridgeTestClass");
    // Hands the argument dictionary back, so scripts can see what crossed.
    cls->addMethod("echo:", [](const NativeValue& args) { return args; });
    cls->addMethod("version", [] { return std::string("1.2.3"); });
    cls->addMethod("add:",
                   [](const NativeValue& args) { return args["a"].intValue() + args["b"].intValue(); });
    cls->addMethod("half:", [](const NativeValue& args) { return args["x"].floatValue() / 2; });
    cls->addMethod("isPositive:", [](const NativeValue& args) { return args["x"].doubleValue() > 0; });
    cls->addMethod("nothing", [] {});
    cls->addMethod("precise", [] { return 0.5; });
    cls->addMethod("fail",
                   []() -> int { throw sim::NativeException("NSGenericException", "failed on purpose"); });
    // Calls "funCallback" back at once with one table, as the native services do later, and lets the
    // id go: it answers what the script function returned.
    cls->addMethod("callBack:", [](const NativeValue& args) {
        LuaScriptValueMap results;
        results["msg"] = LuaScriptValue::fromString("0 " + args["token"].stringValue());
        results["count"] = LuaScriptValue::fromInt(2);
        return LuaObjcBridge::callFunctionWithResults(args["funCallback"].intValue(), results, true);
    });
    // The same, but the answer is made on a worker thread and handed to the main thread, where the
    // next frame delivers it.
    cls->addMethod("callBackLater:", [](const NativeValue& args) {
        const int id = args["funCallback"].intValue();
        const std::string token = args["token"].stringValue();
        const std::thread::id callerThread = std::this_thread::get_id();
        std::thread([id, token, callerThread] {
            Director::getInstance()->getScheduler()->queueMainThreadTask([id, token, callerThread] {
                LuaScriptValueMap results;
                results["msg"] = LuaScriptValue::fromString("0 " + token);
                results["mainThread"] =
                    LuaScriptValue::fromBoolean(std::this_thread::get_id() == callerThread);
                LuaObjcBridge::callFunctionWithResults(id, results, true);
            });
        }).join();
    });
    // The remaining retain count after one release of "funCallback".
    cls->addMethod("release:", [](const NativeValue& args) {
        return LuaObjcBridge::releaseFunctionId(args["funCallback"].intValue());
    });
}

}  // namespace script_test
}  // namespace bolt
