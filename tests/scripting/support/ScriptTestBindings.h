#pragma once

// What the script host's tests add to the generated bindings: "bt.CallFunc:execute", which runs a
// call-function action once on a target as the action manager would.

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/layers/Layer.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

namespace bolt {
namespace script_test {

inline void pushObject(lua_State* L, Ref* object, const char* type) {
    if (!object) {
        lua_pushnil(L);
        return;
    }
    toluafix_push_object(L, static_cast<int>(object->_ID), &object->_luaID, object, type);
}

template <class T>
T* self(lua_State* L, const char* type, const char* function) {
    tolua_Error err;
    if (!lua_isuserdata(L, 1) || !tolua_isusertype(L, 1, type, 0, &err)) {
        luaL_error(L, "invalid arguments in function '%s'", function);
        return nullptr;
    }
    auto* object = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    if (!object) luaL_error(L, "invalid arguments in function '%s'", function);
    return object;
}

// Runs the action once on a target, as the action manager would.
inline int CallFunc_execute(lua_State* L) {
    auto* action = self<LuaCallFunc>(L, "bt.CallFunc", "CallFunc:execute");
    tolua_Error err;
    Node* target = tolua_isusertype(L, 2, "bt.Node", 0, &err)
                       ? static_cast<Node*>(tolua_tousertype(L, 2, nullptr))
                       : nullptr;
    {
        // The script function it calls may release the action: it is held until it is done.
        RefPtr<LuaCallFunc> hold(action);
        action->setTarget(target);
        action->execute();
        action->setTarget(nullptr);
    }
    lua_settop(L, 1);
    return 1;
}

template <class T>
void recordType(const char* scriptType) {
    scriptTypeNameByTypeId[typeid(T).name()] = scriptType;
}

// Adds the test function to the generated "bt.CallFunc" class (the stack's init registered it).
inline int openTestBindings(lua_State* L) {
    luaL_getmetatable(L, "bt.CallFunc");
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "execute");
        lua_pushcfunction(L, CallFunc_execute);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    registerScriptTypeName<LuaCallFunc>("LuaCallFunc", "bt.CallFunc");
    return 1;
}

}  // namespace script_test
}  // namespace bolt
