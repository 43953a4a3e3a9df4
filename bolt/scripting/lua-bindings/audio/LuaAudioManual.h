#pragma once

// The audio binding areas. "bt.SimpleAudioEngine" is generated whole. "btexp.AudioProfile" gets its
// three data fields as script fields ("name", "maxInstances", "minDelay") and "btexp.AudioEngine"
// gets "setFinishCallback", whose script function is called once, with (audio id, file path),
// when that play finishes.

struct lua_State;

// The hand-written audio-engine functions and fields, set into the registered classes. Nothing
// for a null state; returns 0.
int lua_bolt_open_audioengine_manual(lua_State* L);

// The module openers run once at launch: the simple audio engine's first of the engine modules,
// the audio engine's last. Each returns 1.
int lua_bolt_open_simpleaudio_module(lua_State* L);
int lua_bolt_open_audioengine_module(lua_State* L);
