// The audio profile's script fields, the audio engine's finish callback for scripts and the two
// audio module openers.

#include "bolt/scripting/lua-bindings/audio/LuaAudioManual.h"

#include <map>
#include <string>

#include "bolt/audio/ios/engine/AudioEngine.h"
#include "bolt/scripting/lua-bindings/auto/lua_bolt_audioengine_auto.hpp"
#include "bolt/scripting/lua-bindings/auto/lua_bolt_simpleaudio_auto.hpp"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/core/LuaCoreManualDetail.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

namespace bolt {
namespace audio_manual {

using experimental::AudioEngine;
using experimental::AudioProfile;

AudioProfile* profileAt(lua_State* L) {
    return lua_binding::receiver<AudioProfile>(L, "btexp.AudioProfile");
}

// A setter is called with (profile, value).
bool oneValueGiven(lua_State* L) {
    return lua_gettop(L) == 2;
}

int AudioProfile_getName(lua_State* L) {
    AudioProfile* profile = profileAt(L);
    if (!profile) return 0;
    lua_pushlstring(L, profile->name.data(), profile->name.size());
    return 1;
}
int AudioProfile_setName(lua_State* L) {
    AudioProfile* profile = profileAt(L);
    // A value that is neither a string nor a number leaves the name as it was.
    if (profile && oneValueGiven(L) && lua_isstring(L, 2)) {
        size_t length = 0;
        const char* text = lua_tolstring(L, 2, &length);
        profile->name.assign(text, length);
    }
    return 0;
}
int AudioProfile_getMaxInstances(lua_State* L) {
    AudioProfile* profile = profileAt(L);
    if (!profile) return 0;
    lua_pushnumber(L, lua_Number(profile->maxInstances));
    return 1;
}
int AudioProfile_setMaxInstances(lua_State* L) {
    AudioProfile* profile = profileAt(L);
    if (profile && oneValueGiven(L)) {
        const lua_Number value = lua_isnumber(L, 2) ? lua_tonumber(L, 2) : 0;
        // Out of the unsigned range (or NaN) reads as 0 rather than as undefined behaviour.
        profile->maxInstances = value >= 0 && value < 4294967296.0 ? static_cast<unsigned int>(value) : 0u;
    }
    return 0;
}
int AudioProfile_getMinDelay(lua_State* L) {
    AudioProfile* profile = profileAt(L);
    if (!profile) return 0;
    lua_pushnumber(L, profile->minDelay);
    return 1;
}
int AudioProfile_setMinDelay(lua_State* L) {
    AudioProfile* profile = profileAt(L);
    if (profile && oneValueGiven(L)) profile->minDelay = lua_isnumber(L, 2) ? lua_tonumber(L, 2) : 0.0;
    return 0;
}

// Handler ids waiting for their play's end, by audio id: a second callback for the same play
// releases the first one's id instead of keeping it for ever.
std::map<int, int>& pendingHandlers() {
    static std::map<int, int> handlers;
    return handlers;
}

void releaseHandler(int handler) {
    if (LuaEngine* engine = LuaEngine::peekInstance()) engine->releaseScriptHandler(handler);
}

int AudioEngine_setFinishCallback(lua_State* L) {
    const int argc = core_manual::argumentCount(L);
    if (argc != 2) {
        return luaL_error(L, lua_binding::kCountErrorNewlineBlank, "btexp.AudioEngine:setFinishCallback",
                          argc, 2);
    }
    int audioId = experimental::kInvalidAudioId;
    // An id that is not a number names no play: the callback would never run, so nothing is kept.
    if (!luaval_to_Int(L, 2, &audioId, "btexp.AudioEngine:setFinishCallback")) return 0;
    if (AudioEngine::getState(audioId) == AudioEngine::FAILED) return 0;
    const int handler = toluafix_store_function(L, 3, 0);
    auto& pending = pendingHandlers();
    auto previous = pending.find(audioId);
    if (previous != pending.end()) releaseHandler(previous->second);
    pending[audioId] = handler;
    AudioEngine::setFinishCallback(
        audioId, [origin = LuaCallbackOrigin(L), handler](int id, const std::string& filePath) {
            auto& waiting = pendingHandlers();
            auto entry = waiting.find(id);
            if (entry != waiting.end() && entry->second == handler) waiting.erase(entry);
            if (LuaStack* stack = origin.liveStack()) {
                stack->pushInteger(id);
                stack->pushString(filePath.c_str(), static_cast<int>(filePath.size()));
                stack->callHandler(handler, 2);
            }
            releaseHandler(handler);
        });
    return 0;
}

}  // namespace audio_manual
}  // namespace bolt

int lua_bolt_open_audioengine_manual(lua_State* L) {
    if (!L) return 0;
    using namespace bolt::audio_manual;
    luaL_getmetatable(L, "btexp.AudioProfile");
    if (lua_istable(L, -1)) {
        tolua_variable(L, "name", AudioProfile_getName, AudioProfile_setName);
        tolua_variable(L, "maxInstances", AudioProfile_getMaxInstances, AudioProfile_setMaxInstances);
        tolua_variable(L, "minDelay", AudioProfile_getMinDelay, AudioProfile_setMinDelay);
    }
    lua_pop(L, 1);
    static const luaL_Reg functions[] = {
        {"setFinishCallback", AudioEngine_setFinishCallback},
    };
    bolt::lua_binding::installClassFunctions(L, "btexp.AudioEngine", functions);
    return 0;
}

int lua_bolt_open_simpleaudio_module(lua_State* L) {
    return bolt::lua_binding::openModule(L, {lua_bolt_bind_simpleaudio});
}

int lua_bolt_open_audioengine_module(lua_State* L) {
    return bolt::lua_binding::openModule(L, {lua_bolt_bind_audioengine, lua_bolt_open_audioengine_manual});
}
