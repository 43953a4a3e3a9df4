#include "ServiceHandlers.h"

#include "bolt/scripting/lua-bindings/bridge/LuaObjcBridge.h"

namespace mirbolt {

void callScriptHandler(int functionId, const bolt::LuaScriptValueMap& results) {
    if (functionId == 0) return;
    // Not released: the services keep their handlers for the rest of the run.
    LuaObjcBridge::callFunctionWithResults(functionId, results, false);
}

void callScriptHandlerWithoutArguments(int functionId) {
    if (functionId == 0) return;
    bolt::LuaStack* stack = LuaObjcBridge::getScriptStack();
    if (!stack) return;
    lua_State* state = stack->getLuaState();
    const int top = lua_gettop(state);
    if (LuaObjcBridge::pushFunctionById(functionId) == 0) return;
    // The bridge pushes on its own interpreter; call only what landed on the engine's stack.
    if (lua_gettop(state) != top + 1) return;
    stack->callFunctionOnTop(0);
}

}  // namespace mirbolt
