#pragma once

// The 3D binding area: the value classes "bt.AABB", "bt.OBB" and "bt.Ray", and what the generator
// does not give "bt.Sprite3D" and "bt.Mesh": a two-number "setBlendFunc", "getAABB" (a copy of the
// box owned by the script) and "createAsync" with a script callback. Points cross as tables
// {x, y, z}, lists of points as arrays of them, matrices as arrays of 16 numbers.

struct lua_State;

// The hand-written classes and functions. Returns 0.
int lua_bolt_open_3d_manual(lua_State* L);

// The module opener, run once at launch after the skeletal-animation module: the generated 3D
// classes, then the functions above. Returns 1.
int lua_bolt_open_3d_module(lua_State* L);
