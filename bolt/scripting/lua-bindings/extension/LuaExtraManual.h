#pragma once

struct lua_State;

// The extra classes' functions that take a script function: bt.HTTPRequest:createWithUrl and
// bt.Network:createHTTPRequest and bt.Native:showAlert (a listener), and the delivery of request
// and alert events to listeners.
// Registered after the generated extra classes.
int registerExtraManualLua(lua_State* L);
