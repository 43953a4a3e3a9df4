#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

namespace toluafix_detail {

// The write handler of class tables and objects; upvalue 1 is tolua++'s own handler. A script can
// call it itself (every class table holds it) with any count: it takes (target, key, value).
int classWrite(lua_State* L) {
    lua_settop(L, 3);
    if (lua_type(L, 1) != LUA_TTABLE) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, 0);
        return 0;
    }
    // class key value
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

// Whether a string or number key takes tolua++'s numeric path (its operator[] getter): numbers and
// the strings Lua reads as numbers. A name that starts with a letter other than those of "inf" and
// "nan", or with an underscore, never does, and is told apart without parsing it.
bool keyMayBeNumeric(lua_State* L, int key) {
    const int type = lua_type(L, key);
    if (type == LUA_TNUMBER) return true;
    if (type != LUA_TSTRING) return false;
    const char first = static_cast<char>(*lua_tostring(L, key) | 0x20);  // lower case for letters
    const bool letter = first >= 'a' && first <= 'z';
    if ((letter && first != 'i' && first != 'n') || first == ('_' | 0x20)) return false;
    return lua_isnumber(L, key) != 0;
}

// tolua++'s own handler (upvalue 1) on the same arguments.
int toluaRead(lua_State* L) {
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

// The read handler of objects; upvalue 1 is tolua++'s own handler, upvalue 2 the string ".get".
// For a name read on an object (every method call) it does what tolua++'s does, in its order: the
// object's own fields (its peer table) first, then each class up the chain, its functions and then
// its variables' getters. It pushes no string and parses no number on the way, which tolua++'s does
// for every class of the chain. Class tables and numeric keys go to tolua++'s handler before
// anything is looked at, an array variable once it is found.
int classRead(lua_State* L) {
    // A script can call the handler itself (bt.Node.__index(node)): what it reads is (object, key),
    // a missing one nil. No key names a field.
    lua_settop(L, 2);
    if (lua_isnil(L, 2)) {
        lua_pushnil(L);
        return 1;
    }
    if (lua_type(L, 1) != LUA_TUSERDATA || keyMayBeNumeric(L, 2)) return toluaRead(L);
    lua_getfenv(L, 1);  // object key peer
    const bool peer = !lua_rawequal(L, -1, TOLUA_NOPEER);
    if (peer) {
        lua_pushvalue(L, 2);
        lua_gettable(L, -2);
        if (!lua_isnil(L, -1)) return 1;
        lua_settop(L, 2);
    }
    // The class stays in slot 3 (where the shared default peer was) on the way up the chain.
    if (!lua_getmetatable(L, 1)) {
        lua_settop(L, 2);
        lua_pushnil(L);
        return 1;
    }
    if (!peer) lua_replace(L, 3);  // object key class
    for (;;) {
        lua_pushvalue(L, 2);
        lua_rawget(L, 3);
        if (!lua_isnil(L, -1)) return 1;
        lua_pushvalue(L, lua_upvalueindex(2));
        lua_rawget(L, 3);  // object key class nil getters
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (lua_iscfunction(L, -1)) {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 2);
                lua_call(L, 2, 1);
                return 1;
            }
            if (lua_istable(L, -1)) {
                // An array variable: tolua++ makes and keeps its table.
                lua_settop(L, 2);
                return toluaRead(L);
            }
        }
        if (!lua_getmetatable(L, 3)) break;
        lua_replace(L, 3);
        lua_settop(L, 3);
    }
    lua_settop(L, 2);
    lua_pushnil(L);
    return 1;
}

// Gives every class registered so far (and the common base class) the replacement for tolua++'s
// handler of the event. The replacement is made once per interpreter from the common base class's
// handler: a C closure of `handler` with tolua++'s handler as upvalue 1 and the extra upvalues
// pushed by `pushUpvalues`. Classes registered after an earlier run still carry tolua++'s handler
// and get the same replacement.
void replaceClassHandler(lua_State* L, const char* event, lua_CFunction handler, int (*pushUpvalues)(lua_State*)) {
    const int top = lua_gettop(L);
    lua_pushliteral(L, "tolua_commonclass");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    const int common = lua_gettop(L);
    lua_pushstring(L, event);
    lua_rawget(L, common);
    lua_CFunction original = lua_tocfunction(L, -1);
    if (original == handler) {
        // Replaced before: classes registered since then still carry tolua++'s handler.
        lua_getupvalue(L, -1, 1);
        original = lua_tocfunction(L, -1);
        lua_pop(L, 1);
    } else if (original) {
        const int upvalues = 1 + pushUpvalues(L);
        lua_pushcclosure(L, handler, upvalues);
    }
    if (!original) {
        lua_settop(L, top);
        return;
    }
    const int replacement = lua_gettop(L);

    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (lua_istable(L, -1)) {
            lua_pushstring(L, event);
            lua_rawget(L, -2);
            const bool tolua = lua_tocfunction(L, -1) == original;
            lua_pop(L, 1);
            if (tolua) {
                // Only the value of an existing field changes, which the traversal allows.
                lua_pushstring(L, event);
                lua_pushvalue(L, replacement);
                lua_rawset(L, -3);
            }
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
}

int noUpvalues(lua_State*) {
    return 0;
}

int pushGettersName(lua_State* L) {
    lua_pushliteral(L, ".get");
    return 1;
}

}  // namespace toluafix_detail

void toluafix_fix_class_writes(lua_State* L) {
    if (!L) return;
    toluafix_detail::replaceClassHandler(L, "__newindex", toluafix_detail::classWrite, toluafix_detail::noUpvalues);
}

void toluafix_speed_class_reads(lua_State* L) {
    if (!L) return;
    toluafix_detail::replaceClassHandler(L, "__index", toluafix_detail::classRead, toluafix_detail::pushGettersName);
}

