#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"

#include <cstdio>
#include <cstring>

#include "bolt/foundation/Log.h"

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

// Registry key of each interpreter's table of receiver metatables already accepted, per wrapper
// type: root[light userdata type name] = {[metatable] = true}.
namespace {
char acceptedMetatablesKey;
}  // namespace

// tolua++'s own type test also lets nil through, hence the userdata test first.
//
// The object's own class is recognised as tolua++ does, by the name registered for its metatable.
// For an object of a subclass tolua++ hashes two strings on every call (a third of a sprite's
// member call); its answer depends only on the metatable and the type, and class registration only
// ever adds base classes, so a yes is remembered in the interpreter's own registry (gone with it),
// keyed by light userdata: the type name's address (a wrapper's static text) and the metatable.
void* receiverObject(lua_State* L, const char* type) {
    if (!lua_isuserdata(L, 1) || !lua_getmetatable(L, 1)) return nullptr;
    const int metatable = lua_gettop(L);
    lua_pushvalue(L, metatable);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const char* name = lua_tostring(L, -1);
    if (name != nullptr && std::strcmp(name, type) == 0) {
        lua_settop(L, metatable - 1);
        return tolua_tousertype(L, 1, nullptr);
    }
    lua_pop(L, 1);
    lua_pushlightuserdata(L, &acceptedMetatablesKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, &acceptedMetatablesKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushlightuserdata(L, const_cast<char*>(type));
    lua_rawget(L, -2);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, metatable);
        lua_rawget(L, -2);
        const bool known = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        if (known) {
            lua_settop(L, metatable - 1);
            return tolua_tousertype(L, 1, nullptr);
        }
    } else {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, const_cast<char*>(type));
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    // Stack: metatable, root, accepted set.
    tolua_Error err;
    const bool accepted = tolua_isusertype(L, 1, type, 0, &err) != 0;
    if (accepted) {
        lua_pushvalue(L, metatable);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
    }
    lua_settop(L, metatable - 1);
    return accepted ? tolua_tousertype(L, 1, nullptr) : nullptr;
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
