#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

#include <cstdio>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/Ref.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"

// Filled by every class registration (the conversions layer defines it).
extern std::unordered_map<std::string, std::string> scriptTypeNameByTypeId;

namespace toluafix_detail {
// Handler ids are never reused while the program runs, whichever interpreter stored them.
int lastFunctionId = 0;

// Pushes the registry table stored under the key (created by toluafix_create_registry_tables).
void pushRegistryTable(lua_State* L, const char* key) {
    lua_pushstring(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Empties the userdata that the box at boxIndex holds for the address, if any, and takes it out of
// the box. 1 when a userdata was emptied.
int emptyBoxedUserdata(lua_State* L, int boxIndex, void* ptr) {
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, boxIndex);
    void** slot = lua_isuserdata(L, -1) ? static_cast<void**>(lua_touserdata(L, -1)) : nullptr;
    if (!slot || *slot != ptr) {
        lua_pop(L, 1);
        return 0;
    }
    // Whatever the scripts stored on the object goes with it.
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, -2);
    *slot = nullptr;
    lua_pop(L, 1);
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, boxIndex);
    return 1;
}

// The scripts' references on the object, after pushing the reference table (nothing pushed and 0
// when the table is missing: *pushed tells).
int scriptReferences(lua_State* L, void* ptr, bool* pushed) {
    pushRegistryTable(L, TOLUA_SCRIPT_REFERENCES);
    *pushed = lua_istable(L, -1);
    if (!*pushed) {
        lua_pop(L, 1);
        return 0;
    }
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2);
    const int count = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 0;
    lua_pop(L, 1);
    return count;
}

// Stores the count into the table on top of the stack (nil for 0) and pops the table.
void storeScriptReferences(lua_State* L, void* ptr, int count) {
    lua_pushlightuserdata(L, ptr);
    if (count > 0) {
        lua_pushinteger(L, count);
    } else {
        lua_pushnil(L);
    }
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void createTable(lua_State* L, const char* key, const char* mode) {
    lua_pushstring(L, key);
    lua_newtable(L);
    if (mode) {
        lua_newtable(L);
        lua_pushliteral(L, "__mode");
        lua_pushstring(L, mode);
        lua_rawset(L, -3);
        lua_setmetatable(L, -2);
    }
    lua_rawset(L, LUA_REGISTRYINDEX);
}
}  // namespace toluafix_detail

void toluafix_open(lua_State* L) {
    toluafix_create_registry_tables(L);
    toluafix_guard_collection_event(L);
    bolt::lua_binding::installProtectedCalls(L);
}

void toluafix_create_registry_tables(lua_State* L) {
    toluafix_detail::createTable(L, TOLUA_REFID_PTR_MAPPING, nullptr);
    toluafix_detail::createTable(L, TOLUA_REFID_TYPE_MAPPING, nullptr);
    toluafix_detail::createTable(L, TOLUA_REFID_FUNCTION_MAPPING, nullptr);
    // tolua++ keeps its userdata in weak boxes; this table holds the userdata of every live pushed
    // object so that a script never loses it while the object lives.
    toluafix_detail::createTable(L, TOLUA_VALUE_ROOT, nullptr);
    toluafix_detail::createTable(L, TOLUA_SCRIPT_REFERENCES, nullptr);
}

const char* toluafix_script_type_name(void* object, const char* defaultTypeName) {
    if (!object) return defaultTypeName;
    auto* ref = static_cast<bolt::Ref*>(object);
    auto found = scriptTypeNameByTypeId.find(typeid(*ref).name());
    return found != scriptTypeNameByTypeId.end() ? found->second.c_str() : defaultTypeName;
}

void toluafix_pushusertype_rooted(lua_State* L, void* value, const char* type) {
    if (!value) {
        lua_pushnil(L);
        return;
    }
    int top = lua_gettop(L);
    tolua_pushusertype(L, value, type);
    if (lua_gettop(L) == top) return;  // the type has no registered class: nothing was pushed
    toluafix_detail::pushRegistryTable(L, TOLUA_VALUE_ROOT);  // ud root
    lua_pushlightuserdata(L, value);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

int toluafix_push_object(lua_State* L, int refid, int* p_refid, void* ptr, const char* type) {
    if (!ptr || !p_refid) {
        lua_pushnil(L);
        return -1;
    }
    type = toluafix_script_type_name(ptr, type);

    // Record the object under its id on the first push into this interpreter. A handle left over
    // from an interpreter that was closed since would otherwise leave this one with a userdata
    // that is never emptied when the object dies.
    bool record = *p_refid == 0;
    if (!record) {
        toluafix_detail::pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
        lua_rawgeti(L, -1, refid);
        record = lua_isnil(L, -1);
        lua_pop(L, 2);
    }
    if (record) {
        *p_refid = refid;
        toluafix_detail::pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
        lua_pushlightuserdata(L, ptr);
        lua_rawseti(L, -2, refid);
        lua_pop(L, 1);

        toluafix_detail::pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
        lua_pushstring(L, type);
        lua_rawseti(L, -2, refid);
        lua_pop(L, 1);
    }
    toluafix_pushusertype_rooted(L, ptr, type);
    return 0;
}

int toluafix_forget_object(lua_State* L, int refid) {
    if (refid == 0) return -1;
    int top = lua_gettop(L);

    toluafix_detail::pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);  // ptrs
    lua_rawgeti(L, -1, refid);
    void* ptr = lua_touserdata(L, -1);
    bool known = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!known) {
        lua_settop(L, top);
        return -2;
    }
    lua_pushnil(L);
    lua_rawseti(L, -2, refid);
    lua_pop(L, 1);

    toluafix_detail::pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);  // types
    lua_rawgeti(L, -1, refid);
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        BOLT_LOG_ERROR("remove BTObject with NULL type, refid: %d, ptr: %p", refid, ptr);
        return -1;
    }
    const char* type = lua_tostring(L, -1);
    std::string typeName = type ? type : "";
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_rawseti(L, -2, refid);
    lua_pop(L, 1);

    // The box of the class (shared by a class and its bases), else tolua++'s global box.
    luaL_getmetatable(L, typeName.c_str());  // mt
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
    } else {
        lua_pushnil(L);
    }
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }  // mt ubox

    toluafix_detail::pushRegistryTable(L, TOLUA_VALUE_ROOT);
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    // A later object at the same address starts with no script references.
    bool counted = false;
    toluafix_detail::scriptReferences(L, ptr, &counted);
    if (counted) toluafix_detail::storeScriptReferences(L, ptr, 0);

    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return -3;
    }
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2);  // mt ubox ud
    if (!lua_isuserdata(L, -1)) {
        lua_settop(L, top);
        return -3;
    }
    // Whatever the scripts stored on the object goes with it.
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, -2);

    void** slot = static_cast<void**>(lua_touserdata(L, -1));
    if (!slot || !*slot) {
        lua_settop(L, top);
        BOLT_LOG_ERROR("remove BTObject with NULL userdata, refid: %d, ptr: %p, type: %s", refid, ptr,
                       typeName.c_str());
        return -1;
    }
    *slot = nullptr;
    lua_pop(L, 1);  // mt ubox
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_settop(L, top);
    return 0;
}

int toluafix_forget_plain_object(lua_State* L, void* ptr) {
    if (!L || !ptr) return 0;
    const int top = lua_gettop(L);
    int emptied = 0;
    // tolua++ boxes a userdata in the box of the class it was pushed as (a class shares its base's
    // box), else in the global one. Such deaths are rare (a singleton destroyed), so every box in
    // the registry is looked in rather than the address's type being recorded at every push.
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) emptied += toluafix_detail::emptyBoxedUserdata(L, lua_gettop(L), ptr);
    lua_settop(L, top);
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {  // key value
        if (lua_istable(L, -1)) {
            lua_pushstring(L, "tolua_ubox");
            lua_rawget(L, -2);  // key value box
            if (lua_istable(L, -1)) emptied += toluafix_detail::emptyBoxedUserdata(L, lua_gettop(L), ptr);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);  // key
    }
    toluafix_detail::pushRegistryTable(L, TOLUA_VALUE_ROOT);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
    return emptied;
}

void toluafix_add_script_reference(lua_State* L, void* ptr) {
    if (!L || !ptr) return;
    bool counted = false;
    const int count = toluafix_detail::scriptReferences(L, ptr, &counted);
    if (counted) toluafix_detail::storeScriptReferences(L, ptr, count + 1);
}

bool toluafix_take_script_reference(lua_State* L, void* ptr) {
    if (!L || !ptr) return false;
    bool counted = false;
    const int count = toluafix_detail::scriptReferences(L, ptr, &counted);
    if (!counted) return false;
    if (count <= 0) {
        lua_pop(L, 1);
        return false;
    }
    toluafix_detail::storeScriptReferences(L, ptr, count - 1);
    return true;
}

int toluafix_store_function(lua_State* L, int lo, int def) {
    if (!lua_isfunction(L, lo)) return 0;
    int value = lo > 0 || lo <= LUA_REGISTRYINDEX ? lo : lua_gettop(L) + lo + 1;
    int id = ++toluafix_detail::lastFunctionId;
    toluafix_detail::pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushvalue(L, value);
    lua_rawseti(L, -2, id);
    lua_pop(L, 1);
    return id;
}

void toluafix_push_function(lua_State* L, int refid) {
    toluafix_detail::pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, -1, refid);
    lua_remove(L, -2);
}

void toluafix_release_function(lua_State* L, int refid) {
    toluafix_detail::pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_rawseti(L, -2, refid);
    }
    lua_pop(L, 1);
}

int toluafix_last_function_id() {
    return toluafix_detail::lastFunctionId;
}

int toluafix_check_function(lua_State* L, int lo, const char* type, int def, tolua_Error* err) {
    int top = lua_gettop(L);
    int magnitude = lo < 0 ? -lo : lo;
    if (lo != 0 && magnitude <= top && lua_isfunction(L, lo)) return 1;
    err->index = lo;
    err->array = 0;
    err->type = "[not function]";
    return 0;
}

int toluafix_table_argument(lua_State* L, int lo, int def) {
    return lo;
}

void toluafix_stack_dump(lua_State* L, const char* label) {
    int top = lua_gettop(L);
    printf("Lua stack \"%s\" (%d values)\n", label ? label : "", top);
    for (int i = top; i >= 1; --i) {
        int t = lua_type(L, i);
        switch (t) {
            case LUA_TSTRING:
                printf("  [%02d] string %s\n", i, lua_tostring(L, i));
                break;
            case LUA_TBOOLEAN:
                printf("  [%02d] boolean %s\n", i, lua_toboolean(L, i) ? "true" : "false");
                break;
            case LUA_TNUMBER:
                printf("  [%02d] number %g\n", i, lua_tonumber(L, i));
                break;
            default:
                printf("  [%02d] %s\n", i, lua_typename(L, t));
        }
    }
}
