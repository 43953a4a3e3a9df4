#pragma once

// The widget binding area: what the generated "btui" classes cannot take by themselves. The
// listener functions hand a script function to a widget as its native callback (the handler id
// lives as long as the widget), a layout parameter's margin travels as a {left, top, right, bottom}
// table, and "bt.EventListenerFocus" gets its script handler (kind 57).

struct lua_State;

// The hand-written widget functions, set into the registered "btui" classes. Nothing for a null
// state; returns 0.
int lua_bolt_open_ui_manual(lua_State* L);

// The focus listener's "create", "registerScriptHandler" and "clone", set into
// "bt.EventListenerFocus" when that class is registered. Returns 0.
int lua_bolt_open_focus_listener_manual(lua_State* L);

// The widgets' module opener, run once at launch: the generated "btui" classes and their
// hand-written functions, the video player and the web view, then the focus listener's functions.
// Returns 1.
int lua_bolt_open_ui_module(lua_State* L);
