#pragma once

extern "C" {
#include <lua.h>
}

#include "bolt/extra_libs/src/extra/ScriptBytes.h"

// Pushes the bytes with their full length (zeros included), or nil when there are none.
inline void ScriptBytes_to_luaval(lua_State* L, const bolt::ScriptBytes& value) {
    if (value.present) {
        lua_pushlstring(L, value.bytes.data(), value.bytes.size());
    } else {
        lua_pushnil(L);
    }
}
