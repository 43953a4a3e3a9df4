#pragma once

// The network script module: the socket library's preloads, "bt.WebSocket" with its handler
// functions and "bt.XMLHttpRequest".

struct lua_State;

// Run once at launch, second of the engine modules. Fetches the global table and, when it is a
// table, registers into it in this order: the socket preloads, "bt.WebSocket", its handler
// functions, "bt.XMLHttpRequest". Returns 1.
int lua_bolt_open_network_module(lua_State* L);
