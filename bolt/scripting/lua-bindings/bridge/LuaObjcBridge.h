#pragma once

#include "bolt/scripting/lua-bindings/host/LuaStack.h"

extern "C" {
#include <lua.h>
}

namespace sim {
class NativeValue;
}

// Lets scripts call class methods of the native platform classes registered in sim/NativeClasses.h:
//
//     local ok, result = LuaObjcBridge.callStaticMethod("SDKGameManager", "gpLogin", {callback = f})
//
// A table argument becomes one dictionary; functions inside it become bridge function ids, a number
// space of their own (not the handler ids of ScriptHandlerMgr), which the native class keeps to call
// the script back later, on the main thread, with one table of results.
class LuaObjcBridge {
public:
    // The second result of "callStaticMethod" when the first is false.
    enum ErrorCode {
        kErrorInvalidParameters = -1,  // not exactly three arguments, or a name is not a string
        kErrorClassNotFound = -2,      // no native class of that name
        kErrorSelectorNotMade = -3,    // no selector could be made from the method name
        kErrorExceptionOccurred = -4,  // the native method raised an exception
        kErrorMethodNotFound = -5,     // the class has no method for the selector
    };

    // Saves the state for the function-id operations and stores the global table "LuaObjcBridge".
    static void openScriptTable(lua_State* state);

    // The script function: (class name, method name, arguments) -> (true, result) or (false, code).
    static int callStaticMethod(lua_State* state);

    // Pushes one script value for a native object.
    static void pushObjcValue(lua_State* state, const sim::NativeValue& value);

    // Gives the function at `index` (relative to the top, e.g. -1) its function id, or the one it
    // already has, and counts one more retain. 0 when the value is not a function.
    static int retainFunctionId(lua_State* state, int index, int* retainCountOut);
    // Pushes the function of the id on the bridge state and answers -1; answers 0 with nothing pushed
    // when the id is unknown.
    static int pushFunctionById(int functionId);
    // The remaining retain count; 0 once the id is gone or when it was unknown.
    static int releaseFunctionId(int functionId);

    // The engine's script stack, on which native classes push their results.
    static bolt::LuaStack* getScriptStack();

    // The whole call-back protocol for native classes: pushes the function of the id and the results
    // as one table and calls it; with `release`, releases the id afterwards (for one-shot call-backs).
    // Answers the call's result as an int, 0 when the id holds no function.
    static int callFunctionWithResults(int functionId, const bolt::LuaScriptValueMap& results, bool release);
};
