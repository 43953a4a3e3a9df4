#pragma once

// The vector-drawing node's script functions that take points: a table of {x, y} tables and the
// number of points to take from it.

struct lua_State;

// Installs "drawPoints", "drawPolygon", "drawSolidPolygon" and "setPoints" into "bt.NVGDrawNode";
// a class that is not registered gets nothing. Run after the node's generated class. Returns 0.
int registerNVGDrawNodeManualLua(lua_State* L);
