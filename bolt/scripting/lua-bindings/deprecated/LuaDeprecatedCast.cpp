// The script cast. tolua++'s own cast pushes any pointer under any type name it is given, so a
// script could call one class's methods on another class's object; this one hands the object back
// only under a type the native object really has.

#include <cstring>
#include <string>
#include <typeinfo>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/legacy/LegacyArray.h"
#include "bolt/foundation/legacy/LegacyString.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/deprecated/LuaDeprecated.h"
#include "bolt/scripting/lua-bindings/deprecated/LuaDeprecatedDetail.h"

namespace bolt::lua_deprecated {

namespace {

// Older names that are script types of their own, not "BT" and a class name.
bool isOwnBTName(const std::string& name) {
    for (const char* own : {"BTBAnimationManager", "BTString", "BTPoint", "BTRect", "BTSize", "BTArray"}) {
        if (name.find(own) != std::string::npos) return true;
    }
    return false;
}

// Whether type is base or derives from it (tolua++'s super table lists every base of a type,
// "const" forms included).
bool typeIsA(lua_State* L, const char* type, const char* base) {
    if (std::strcmp(type, base) == 0) return true;
    const int top = lua_gettop(L);
    bool result = false;
    lua_pushliteral(L, "tolua_super");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        luaL_getmetatable(L, type);
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, base);
            result = lua_toboolean(L, -1) != 0;
        }
    }
    lua_settop(L, top);
    return result;
}

// The script type of the value at 1 as tolua++ recorded it; empty when it is not one of its
// userdata.
std::string currentType(lua_State* L) {
    std::string type;
    if (!lua_getmetatable(L, 1)) return type;
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_type(L, -1) == LUA_TSTRING) type = lua_tostring(L, -1);
    lua_pop(L, 1);
    return type;
}

// The most derived script type the native object has: its run-time class's when that is
// registered, else the type it was pushed under.
std::string realType(lua_State* L, void* object, const std::string& pushedType) {
    if (!typeIsA(L, pushedType.c_str(), "bt.Ref") && !typeIsA(L, pushedType.c_str(), "BTObject")) {
        return pushedType;
    }
    auto* ref = static_cast<Ref*>(object);
    const std::type_info& dynamicType = typeid(*ref);
    auto found = scriptTypeNameByTypeId.find(dynamicType.name());
    if (found != scriptTypeNameByTypeId.end()) return found->second;
    // The older containers are not in the map: their objects reach scripts as "bt.Ref" elements.
    if (dynamicType == typeid(__String)) return "BTString";
    if (dynamicType == typeid(__Array)) return "BTArray";
    return pushedType;
}

}  // namespace

std::string resolveCastTypeName(const std::string& name) {
    auto found = scriptTypeNameByClassName.find(name);
    if (found != scriptTypeNameByClassName.end()) return found->second;
    if (name.size() > 2 && name.compare(0, 2, "BT") == 0 && !isOwnBTName(name)) {
        found = scriptTypeNameByClassName.find(name.substr(2));
        if (found != scriptTypeNameByClassName.end()) return found->second;
    }
    return name;
}

int checkedCast(lua_State* L) {
    void* object = nullptr;
    std::string target;
    std::string real;
    {
        // A light userdata carries no class to check against: it is never cast.
        const bool typed = lua_type(L, 1) == LUA_TUSERDATA && lua_type(L, 2) == LUA_TSTRING;
        const std::string pushed = typed ? currentType(L) : std::string();
        if (!pushed.empty()) object = *static_cast<void**>(lua_touserdata(L, 1));
        if (object != nullptr) {
            target = resolveCastTypeName(lua_tostring(L, 2));
            real = realType(L, object, pushed);
        }
    }
    if (object == nullptr || !typeIsA(L, real.c_str(), target.c_str())) {
        lua_pushnil(L);
        return 1;
    }
    const int top = lua_gettop(L);
    tolua_pushusertype(L, object, target.c_str());
    if (lua_gettop(L) == top) lua_pushnil(L);
    return 1;
}

}  // namespace bolt::lua_deprecated
