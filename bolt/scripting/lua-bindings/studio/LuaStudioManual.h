#pragma once

// The editor binding area: what the generated "bts" (editor runtime) and "bt.StudioLoader" (layout
// loader) classes cannot take by themselves. A timeline's named frame range travels as a table
// {name, startIndex, endIndex}, the loader's "createNode" also takes the two-argument form, and its
// "createTimeline" hands out the timeline under its own script type.

struct lua_State;

namespace studio::timeline {
struct AnimationInfo;
}

// A frame range from the table at lo: false for a null state or record, or a value that is not a
// table. The name is the table's "name" when it is a string or a number (in its string form), else
// empty; "startIndex" and "endIndex" are truncated numbers, 0 when absent or not numbers.
bool luaval_to_AnimationInfo(lua_State* L, int lo, studio::timeline::AnimationInfo* outValue,
                             const char* funcName = "");
// Pushes a new table {name, startIndex, endIndex}.
void AnimationInfo_to_luaval(lua_State* L, const studio::timeline::AnimationInfo& info);

// "createNode" and "createTimeline" set into "bt.StudioLoader" when that class is registered.
// Returns 0.
int lua_bolt_open_studioloader_manual(lua_State* L);

// The timeline cache singleton and the timeline's frame-event and last-frame functions. Returns 0.
int lua_bolt_open_studio_manual(lua_State* L);

// The editor module opener, run once at launch: the generated editor-runtime classes, the layout
// loader, their hand-written functions, then the script-defined custom widget readers. Returns 1.
int lua_bolt_open_studio_module(lua_State* L);
