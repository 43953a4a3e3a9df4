#pragma once

// The skeletal-animation binding area: "sp.SkeletonAnimation" gets a "create" that makes the
// script-side node, the registration of script functions for its four track events, and the
// argument-list forms of "setBlendFunc", "addAnimation" and "setAnimation".

struct lua_State;

// The hand-written functions and the type names of the script-side node. Returns 0.
int lua_bolt_open_spine_manual(lua_State* L);

// The module opener, run once at launch: the generated skeleton classes, then the functions above.
// Returns 1.
int lua_bolt_open_spine_module(lua_State* L);
