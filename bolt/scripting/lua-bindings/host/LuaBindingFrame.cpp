#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"

#include <cstdio>

#include "bolt/foundation/Log.h"
#include "bolt/scripting/lua-bindings/host/LuaInterpreterCache.h"

namespace bolt::lua_binding {

int openModule(lua_State* L, std::initializer_list<OpenStep> steps) {
    if (L == nullptr) return 1;
    lua_getfield(L, LUA_GLOBALSINDEX, "_G");
    if (lua_istable(L, -1)) {
        const int top = lua_gettop(L);
        for (OpenStep step : steps) {
            if (step == nullptr) continue;
            step(L);
            // A step leaves "_G" on top for the next one, whatever it pushed.
            lua_settop(L, top);
        }
    }
    lua_pop(L, 1);
    return 1;
}

void installClassFunctions(lua_State* L, const char* scriptType, const luaL_Reg* functions, size_t count) {
    if (L == nullptr || scriptType == nullptr) return;
    lua_pushstring(L, scriptType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        for (size_t i = 0; i < count; ++i) {
            if (functions[i].name == nullptr || functions[i].func == nullptr) continue;
            lua_pushstring(L, functions[i].name);
            lua_pushcclosure(L, functions[i].func, 0);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
}

void installClassConstants(lua_State* L, const char* scriptType, const NamedConstant* constants,
                           size_t count) {
    if (L == nullptr || scriptType == nullptr) return;
    lua_pushstring(L, scriptType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        for (size_t i = 0; i < count; ++i) {
            lua_pushstring(L, constants[i].name);
            lua_pushnumber(L, constants[i].value);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
}

// tolua++'s own type test also lets nil through, hence the userdata test first. The test itself
// hashes the type names on every call (and two more for an object of a subclass); its answer
// depends only on the metatable and the type, so the interpreter cache remembers each yes.
void* argumentObject(lua_State* L, int lo, const char* type) {
    // One call answers both whether it is a userdata and where its box is; only a light userdata
    // holding null needs the type test.
    void* box = lua_touserdata(L, lo);
    if (box == nullptr && !lua_isuserdata(L, lo)) return nullptr;
    if (!userdataIsType(L, lo, type)) return nullptr;
    return box != nullptr ? *static_cast<void**>(box) : nullptr;
}

void* receiverObject(lua_State* L, const char* type) {
    return argumentObject(L, 1, type);
}

int raiseArgumentError(lua_State* L, const char* bindingName, tolua_Error* err) {
    char message[256];
    std::snprintf(message, sizeof(message), "#ferror in function '%s'.", bindingName);
    tolua_error(L, message, err);
    return 0;
}

int raiseInvalidSelf(lua_State* L, const char* bindingName) {
    char message[256];
    std::snprintf(message, sizeof(message), "invalid 'self' in function '%s'", bindingName);
    tolua_error(L, message, nullptr);
    return 0;
}

void logInvalidNativeObject(const char* file, int line, const char* function) {
    bolt::printLog("lua: ERROR: File %s: Line: %d, Function: %s", file ? file : "", line,
                   function ? function : "");
    bolt::printLog("Invalid Native Object");
}

}  // namespace bolt::lua_binding
