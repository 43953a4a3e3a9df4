#pragma once

// The "utils" table of scripts (screen capture, child search) and the global matrix functions
// (mat4_getInversed, mat4_transformVector, mat4_decompose, mat4_multiply, vec3_cross). Both are
// opened by the script stack right after the core functions.

struct lua_State;

// Creates bt.utils (and "bt" when absent) with "captureScreen" and "findChildren". Nothing for a
// null state; returns 0.
int lua_bolt_open_utils(lua_State* L);

// Sets the matrix functions as globals. Nothing for a null state; returns 0.
int lua_bolt_open_math_manual(lua_State* L);
