#include <string>

#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

// tolua++ keeps a class's collector in the class table (".collector") and its collection event in
// "__gc", so a script reaches both as fields: obj[".collector"](obj) would free an object the
// interpreter does not own, one of another class, or one that the garbage collector then frees
// again. The collectors installed here free only what the interpreter owns, once, and empty the
// userdata they freed.

namespace toluafix_detail {

// tolua_fix.cpp
int emptyBoxedUserdata(lua_State* L, int boxIndex, void* ptr);

// The userdata at `index` as one of tolua++'s boxes: a full userdata big enough to hold the object
// pointer; null otherwise (newproxy() makes userdata of no size).
void** boxAt(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(void*)) return nullptr;
    return static_cast<void**>(lua_touserdata(L, index));
}

// Empties the userdata at index 1, which held `object`: later calls through it raise the argument
// error and the fields scripts stored on it go. Its entry in the class's box goes too, so that a
// new object at the same address gets a userdata of its own.
void emptyCollected(lua_State* L, void** box, void* object) {
    lua_pushliteral(L, "tolua_ubox");
    lua_rawget(L, 2);  // the class's box (shared with its bases)
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushliteral(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (lua_istable(L, -1)) emptyBoxedUserdata(L, lua_gettop(L), object);
    lua_pop(L, 1);
    lua_pushstring(L, TOLUA_VALUE_ROOT);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_rawget(L, -2);
        const bool rooted = lua_rawequal(L, -1, 1);
        lua_pop(L, 1);
        if (rooted) {
            lua_pushlightuserdata(L, object);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, 1);
    *box = nullptr;
}

// A class's ".collector"; upvalue 1 is the class's own collector, upvalue 2 the class table it
// belongs to. The garbage collector calls it through "__gc" for the objects it owns; a script can
// call it too, which must free nothing that is not the interpreter's to free.
int guardedCollector(lua_State* L) {
    lua_settop(L, 1);
    void** box = boxAt(L, 1);
    if (box == nullptr || !lua_getmetatable(L, 1)) return 0;  // object class
    // Of this very class: a base's or another class's collector would free it as the wrong type.
    if (!lua_rawequal(L, 2, lua_upvalueindex(2))) return 0;
    void* object = *box;
    if (object == nullptr) return 0;  // collected already, or the object is gone
    // Owned by the interpreter (tolua_register_gc) as a type this class is a kind of.
    lua_pushliteral(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);  // object class owned
    if (!lua_istable(L, 3)) return 0;
    lua_pushlightuserdata(L, object);
    lua_rawget(L, 3);  // object class owned ownerType
    if (!lua_istable(L, 4) || !tolua_fast_isa(L, 2, 4, 0)) return 0;
    // Owned no more: nothing collects it again.
    lua_pushlightuserdata(L, object);
    lua_pushnil(L);
    lua_rawset(L, 3);
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_call(L, 1, 0);
    emptyCollected(L, box, object);
    return 0;
}

// Every class's "__gc"; upvalue 1 is tolua++'s. tolua++'s reads the argument as a box without
// looking, so a script calling bt.Node.__gc(5) would make it read address zero.
int collectEvent(lua_State* L) {
    lua_settop(L, 1);
    if (boxAt(L, 1) == nullptr) return 0;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 1, 0);
    return 0;
}

}  // namespace toluafix_detail

void toluafix_guard_collection_event(lua_State* L) {
    lua_pushliteral(L, "tolua_gc_event");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isfunction(L, -1) || lua_tocfunction(L, -1) == toluafix_detail::collectEvent) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, toluafix_detail::collectEvent, 1);
    // Every class table made from now on takes it as its "__gc"; the common class is older.
    lua_pushliteral(L, "tolua_gc_event");
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushliteral(L, "tolua_commonclass");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "__gc");
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
    }
    lua_pop(L, 2);
}

void toluafix_cclass(lua_State* L, const char* lname, const char* name, const char* base,
                     lua_CFunction collector) {
    tolua_cclass(L, lname, name, base, nullptr);
    if (collector != nullptr) toluafix_set_collector(L, name, collector);
}

void toluafix_set_collector(lua_State* L, const char* name, lua_CFunction collector) {
    const std::string constName = std::string("const ") + name;
    for (const char* type : {name, constName.c_str()}) {
        luaL_getmetatable(L, type);
        if (lua_istable(L, -1)) {
            lua_pushliteral(L, ".collector");
            lua_pushcfunction(L, collector);
            lua_pushvalue(L, -3);
            lua_pushcclosure(L, toluafix_detail::guardedCollector, 2);
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    }
}
