#pragma once

// What a binding call would otherwise look up by name on every call, kept per interpreter: which
// class metatables tolua++ accepts as which script type (the receiver and object-argument tests),
// and the interpreter's own strings for the field names the table conversions read. A binding call
// pays a pointer comparison and a small hash probe instead of hashing type names and interning
// key strings.
//
// The cache belongs to the calling thread and follows the interpreter last used on it; an anchor
// kept in the interpreter's registry holds the key strings and, when the interpreter closes, tells
// every thread's cache to start over, so nothing is ever answered for an interpreter that is gone
// (another one may have its addresses).

extern "C" {
#include <lua.h>
}

namespace bolt::lua_binding {

// Field names of the table conversions.
enum class FieldKey : unsigned char {
    x,
    y,
    z,
    w,
    width,
    height,
    r,
    g,
    b,
    a,
    src,
    dst,
    count  // not a key
};

// Pushes the field name as the interpreter's string (the same value lua_pushstring would make).
void pushFieldKey(lua_State* L, FieldKey key);

// The registry references of the field names' strings, indexed by FieldKey: they live in the
// interpreter's anchor, so they stay valid while the interpreter runs, whatever is called in
// between. Null when the cache cannot follow the interpreter (while it closes), where
// pushFieldKey pushes a fresh string instead.
const int* fieldKeyRefs(lua_State* L);

// tolua++'s type test of a userdata: true when the object at lo (a userdata) has a metatable that
// tolua++ accepts as the script type (its class or a class derived from it). Answers as
// tolua_isusertype does for a userdata, remembering each yes for the type name's address (text
// with static storage) and the metatable. Does not look at the object inside.
bool userdataIsType(lua_State* L, int lo, const char* type);

// The object pointer held by the userdata at lo (null for an emptied one), as tolua_tousertype
// reads it; lo must hold a userdata.
inline void* userdataObject(lua_State* L, int lo) {
    void* box = lua_touserdata(L, lo);
    return box != nullptr ? *static_cast<void**>(box) : nullptr;
}

}  // namespace bolt::lua_binding
