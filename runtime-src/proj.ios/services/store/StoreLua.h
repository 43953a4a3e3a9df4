#pragma once

struct lua_State;

// Binds the store for scripts as the table "bt.Store" (call its functions with ":" or "."), with
// the receipt-verification constants in "bt". Call once per interpreter, before the first script.
void lua_bolt_open_store(lua_State* L);
