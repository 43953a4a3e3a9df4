#include "bolt/scripting/lua-bindings/manual/LuaGeneratedSupport.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace bolt::lua_binding {

namespace {

// Registry key of each interpreter's table of receiver metatables already accepted, per wrapper
// type: root[light userdata type name] = {[metatable] = true}.
char acceptedMetatablesKey;

// The receiver of a member wrapper: a userdata of the class (or a subclass) still holding its
// object. tolua++'s own test also lets nil through, hence the userdata test first.
//
// The object's own class is recognised as tolua++ does, by the name registered for its metatable.
// For an object of a subclass tolua++ hashes two strings on every call (a third of a sprite's
// member call); its answer depends only on the metatable and the type, and class registration only
// ever adds base classes, so a yes is remembered in the interpreter's own registry (gone with it),
// keyed by light userdata: the type name's address (a wrapper's static text) and the metatable.
void* receiver(lua_State* L, const char* type) {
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

}  // namespace

int callWrapper(lua_State* L, const WrapperInfo& info, WrapperBody body) {
    const bool silent = info.style == WrapperStyle::Silent;
    void* self = nullptr;
    if (info.selfType != nullptr) {
        self = receiver(L, info.selfType);
        if (self == nullptr) {
            if (silent) return 0;
            return luaL_error(L, "invalid arguments in function '%s'", info.bindingName);
        }
    }
    const int argc = lua_gettop(L) - 1;
    int expected = 0;
    int results = 0;
    char message[512];
    message[0] = '\0';
    bool threw = false;
    try {
        results = body(L, self, argc, &expected);
    } catch (const std::exception& e) {
        std::snprintf(message, sizeof(message), "%s", e.what());
        threw = true;
    } catch (...) {
        std::snprintf(message, sizeof(message), "unknown native exception");
        threw = true;
    }
    // Errors are raised here, after every native object of the call is gone: the interpreter
    // unwinds with longjmp and would skip their destructors.
    if (threw) return luaL_error(L, "native exception: %s", message);
    if (results >= 0) return results;
    if (silent) return 0;
    if (results == kInvalidArguments) {
        return luaL_error(L, "invalid arguments in function '%s'", info.bindingName);
    }
    return luaL_error(L, info.countFormat, info.scriptName, argc, expected);
}

const char* scriptTypeNameOf(const std::type_info& dynamicType, const char* declaredType) {
    auto found = scriptTypeNameByTypeId.find(dynamicType.name());
    return found != scriptTypeNameByTypeId.end() ? found->second.c_str() : declaredType;
}

}  // namespace bolt::lua_binding
