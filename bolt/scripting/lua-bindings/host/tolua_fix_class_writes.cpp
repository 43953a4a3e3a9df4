#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

namespace toluafix_detail {

// The write handler of class tables and objects; upvalue 1 is tolua++'s own handler.
int classWrite(lua_State* L) {
    if (lua_type(L, 1) != LUA_TTABLE) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, 0);
        return 0;
    }
    lua_settop(L, 3);  // class key value
    // A class variable is set through its setter, kept in ".set" of its class or a base class.
    lua_pushvalue(L, 1);
    while (lua_istable(L, -1)) {
        lua_pushliteral(L, ".set");
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (lua_iscfunction(L, -1)) {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 3);
                lua_call(L, 2, 0);
                return 0;
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        if (!lua_getmetatable(L, -1)) lua_pushnil(L);
        lua_remove(L, -2);
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

}  // namespace toluafix_detail

void toluafix_fix_class_writes(lua_State* L) {
    if (!L) return;
    const int top = lua_gettop(L);
    // Every class metatable shares tolua++'s handler with the common base class.
    lua_pushliteral(L, "tolua_commonclass");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    lua_pushliteral(L, "__newindex");
    lua_rawget(L, -2);
    lua_CFunction original = lua_tocfunction(L, -1);
    if (original == toluafix_detail::classWrite) {
        // Fixed before: classes registered since then still carry tolua++'s handler.
        lua_getupvalue(L, -1, 1);
        original = lua_tocfunction(L, -1);
        lua_pop(L, 1);
    } else if (original) {
        lua_pushcclosure(L, toluafix_detail::classWrite, 1);
    }
    if (!original) {
        lua_settop(L, top);
        return;
    }
    const int replacement = lua_gettop(L);

    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (lua_istable(L, -1)) {
            lua_pushliteral(L, "__newindex");
            lua_rawget(L, -2);
            const bool tolua = lua_tocfunction(L, -1) == original;
            lua_pop(L, 1);
            if (tolua) {
                // Only the value of an existing field changes, which the traversal allows.
                lua_pushliteral(L, "__newindex");
                lua_pushvalue(L, replacement);
                lua_rawset(L, -3);
            }
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
}
