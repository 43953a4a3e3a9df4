#pragma once

// The plug-in binding area. The generated module "plugin" covers the plug-in manager and the
// protocol operations that convert mechanically; the hand-written functions add the result
// callbacks ("setCallback", "getCallback", "login", "logout", "share" with a script function), the
// generic calls by operation name ("callFuncWithParam" and its typed forms) and the table
// conversion their info tables go through.

#include <map>
#include <string>

struct lua_State;

// A script table of string keys as a string map, each value as text. False (the map unchanged)
// when the value is not a table; entries already in the map and not in the table stay.
bool luaval_to_StringMap(lua_State* L, int lo, std::map<std::string, std::string>* out,
                         const char* funcName = "");

// Each adds its functions into the class tables the generated module made; nothing for a null
// state. Both return 0.
int lua_pluginx_open_manual_callbacks(lua_State* L);
int lua_pluginx_open_manual_protocols(lua_State* L);

// The module opener run once at launch. Returns 1.
int lua_bolt_open_plugin_module(lua_State* L);
