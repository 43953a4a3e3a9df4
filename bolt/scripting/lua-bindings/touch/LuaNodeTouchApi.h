#pragma once

// The node touch functions of scripts: node:setTouchEnabled(flag), isTouchEnabled, the swallow and
// capture flags, setTouchMode(mode) / getTouchMode, removeTouchEvent and getCascadeBoundingBox, plus
// bt.LuaLoadChunksFromZIP(file). The dispatch behind them is LuaTouchEventManager.

struct lua_State;

// Stores the functions in the table "bt" and the class table "bt.Node" (so every node class has
// them). Nothing for a null state; returns 0. Run once, after the node class is registered.
int lua_bolt_open_node_touch_api(lua_State* L);
