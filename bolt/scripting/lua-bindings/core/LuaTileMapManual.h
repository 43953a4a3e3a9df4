#pragma once

// The tile-map script functions written by hand: the cell look-up that answers with its flips,
// cells handed over as a table, and tile properties as a table.

struct lua_State;

// Installs "getTileGIDAt" into the experimental tile layer "btexp.TMXLayer"; a class that is not
// registered gets nothing. Run right after the generated experimental module. Returns 0.
int lua_bolt_open_experimental_manual(lua_State* L);
