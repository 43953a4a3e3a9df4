#pragma once

// The physics functions that the generated "bt" physics classes cannot take by themselves: body
// and shape creators that take point arrays, the shapes' points as tables, the polygon helpers,
// the world's queries with script callbacks and its scene, the contact listener's script handlers,
// and the constants "DEBUGDRAW_*" of "bt.PhysicsWorld" and the global "PHYSICS_INFINITY".

struct lua_State;

// Sets the functions into the registered physics classes, then "PHYSICS_INFINITY" into the table
// on top of the stack (the globals at start-up). Returns 0.
int lua_bolt_open_physics_manual(lua_State* L);
