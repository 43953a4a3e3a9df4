#pragma once

// The general script libraries: JSON, zlib, binary packing, file system, SQLite and sockets are
// registered in "package"."preload", so the first `require` of a name opens them; the protobuf helper
// "pb" is opened at once as a global table.

struct lua_State;

extern "C" {
// lua-cjson, lua-zlib, LuaFileSystem and LuaSocket's native halves, from Debian's packages.
int luaopen_cjson(lua_State* L);
int luaopen_zlib(lua_State* L);
int luaopen_lfs(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

// Ours: binary packing ("pack": string.pack / string.unpack) and SQLite ("lsqlite3").
int luaopen_pack(lua_State* L);
int luaopen_lsqlite3(lua_State* L);

// Preloads "cjson", "zlib", "pack", "lfs" and "lsqlite3" (in this order), then opens "pb". Returns 1.
int lua_bolt_open_extension_preloads(lua_State* L);

// Creates the "protobuf.IOString" metatable and the global table "pb". Returns 1.
int pb_open_module(lua_State* L);

// Preloads "socket.core" and "mime.core", then LuaSocket's script modules, compiled from the copies
// kept inside the program. Returns 1.
int lua_bolt_preload_socket_library(lua_State* L);

// Everything the application opens after the engine modules: the preloads above, then the extra
// script functions and classes, on the engine's interpreter.
void lua_bolt_open_extra_modules();
