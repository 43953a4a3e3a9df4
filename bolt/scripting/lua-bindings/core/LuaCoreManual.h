#pragma once

// The core script functions written by hand: those the generated core module cannot express
// (functions that keep a script function, take a variable number of arguments or tables, or answer
// through out-parameters). They replace generated functions of the same name.

struct lua_State;

// Installs the hand-written core functions into the class tables registered so far; a class that
// is not registered gets nothing. Run once, right after the generated core module. Nothing for a
// null state; returns 0.
int lua_bolt_open_core_manual(lua_State* L);
