/*
 * Adds hand-written functions to the script class "sp.SkeletonAnimation". Registering an event
 * function stores it as a handler id, sets a listener on the node that captures this id, and
 * enters the id in the script handler map under a kind made from the event type. When the listener
 * fires, deliverEvent compares the captured id with the map's entry, describes the event in a
 * table and calls the function. The map thus decides whether a function is heard: unregistering
 * goes through the map alone and leaves the listener on the node.
 */
#include "bolt/scripting/lua-bindings/spine/LuaSpineManual.h"

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "bolt/foundation/math/NumberCast.h"
#include "bolt/renderer/BlendFunc.h"
#include "bolt/scripting/lua-bindings/auto/lua_bolt_spine_auto.hpp"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"
#include "bolt/scripting/lua-bindings/spine/LuaSkeletonAnimation.h"
#include "sim/spine/Animation.h"
#include "sim/spine/SkeletonData.h"

namespace bolt::lua_spine_manual {
namespace {

constexpr const char* kScriptType = "sp.SkeletonAnimation";
// Handler kinds of the four track events: 64 + the event type.
constexpr int kFirstHandlerKind = static_cast<int>(ScriptHandlerMgr::HandlerType::SpineStart);

// The user event has no case of its own and gets its name from the default branch.
const char* eventName(int type) {
    switch (type) {
        case spine::kTrackEventStart:
            return "start";
        case spine::kTrackEventEnd:
            return "end";
        case spine::kTrackEventComplete:
            return "complete";
        default:
            return "event";
    }
}

// Calls the script function registered for the event with one table describing it.
void deliverEvent(LuaSkeletonAnimation* node, int handler, int type, int trackIndex, int loopCount,
                  spEvent* event) {
    // Id 0 means that no function was stored. Without this test it would equal the 0 that the map
    // gives for a missing entry and pass the comparison below.
    if (!node || handler == 0) return;
    // An unregistered (or replaced) handler id has been released: the listener stays set but
    // calls nothing.
    if (ScriptHandlerMgr::getInstance()->findObjectHandler(node, kFirstHandlerKind + type) != handler) return;
    // A listener can fire while no script engine or Lua state is there; the event is then dropped.
    LuaEngine* engine = LuaEngine::peekInstance();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack || !stack->getLuaState()) return;

    LuaScriptValueMap table;
    table["type"] = LuaScriptValue::fromString(eventName(type));
    table["trackIndex"] = LuaScriptValue::fromInt(trackIndex);
    // Read from the track at delivery time, so it is the animation the node then reports for that
    // track.
    table["animation"] = LuaScriptValue::fromString(node->getCurrentAnimationName(trackIndex));
    // Present for every event type, as 0 where it has no meaning, so a script can read it without
    // testing for nil.
    table["loopCount"] = LuaScriptValue::fromInt(type == spine::kTrackEventComplete ? loopCount : 0);
    // Only a user event that carries a record gets "eventData"; for the others the key is missing
    // and reads as nil.
    if (type == spine::kTrackEventUser && event) {
        LuaScriptValueMap data;
        data["name"] = LuaScriptValue::fromString(event->data ? event->data->name : std::string());
        data["intValue"] = LuaScriptValue::fromInt(event->intValue);
        data["floatValue"] = LuaScriptValue::fromFloat(event->floatValue);
        data["stringValue"] = LuaScriptValue::fromString(event->stringValue);
        table["eventData"] = LuaScriptValue::fromMap(data);
    }
    stack->pushScriptValueMap(table);
    // The 1 is the number of values pushed for the call, here the single table.
    stack->callHandler(handler, 1);
}

// Index 1 holds the class or the node of a colon call and is not counted: create(data, atlas) has
// a top of 3 and gives 2. Script argument n is therefore at index n + 1.
int argumentCount(lua_State* L) {
    return lua_gettop(L) - 1;
}

int SkeletonAnimation_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2 && argc != 3) {
        return luaL_error(L,
                          "'createWithFile' function of SkeletonAnimation has wrong number of arguments: %d, "
                          "was expecting %d\n",
                          argc, 2);
    }
    // A third argument that is no number falls back to 1 without an error. lua_isnumber also
    // accepts numeric text, so "0.5" gives 0.5.
    const float scale = argc == 3 && lua_isnumber(L, 4) ? static_cast<float>(lua_tonumber(L, 4)) : 1.0f;
    // lua_tostring gives null for a value that is neither string nor number. A std::string must
    // not be built from null, so such a value becomes an empty path below.
    const char* dataFile = lua_tostring(L, 2);
    const char* atlasFile = lua_tostring(L, 3);
    LuaSkeletonAnimation* node =
        LuaSkeletonAnimation::createWithFile(dataFile ? dataFile : "", atlasFile ? atlasFile : "", scale);
    // No result is pushed on failure, so the script's variable receives nil.
    if (!node) return 0;
    toluafix_push_object(L, static_cast<int>(node->_ID), &node->_luaID, node, kScriptType);
    return 1;
}

int SkeletonAnimation_registerSpineEventHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kScriptType, 0, &err) || !toluafix_check_function(L, 2, "LUA_FUNCTION", 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err))
        return lua_binding::raiseArgumentError(L, "registerSpineEventHandler", &err);
    auto* node = lua_binding::receiver<LuaSkeletonAnimation>(L, kScriptType);
    if (!node) return 0;
    // Stored only after the arguments and the receiver have passed, so the early returns above
    // leave no stored function behind.
    const int handler = toluafix_store_function(L, 2, 0);
    const int type = clampToInteger<int>(lua_tonumber(L, 3));
    switch (type) {
        case spine::kTrackEventStart:
            // The node pointer is captured uncounted: the listener belongs to that same node, and
            // a counted reference would let the node keep itself alive.
            node->setStartListener([node, handler](int track) {
                deliverEvent(node, handler, spine::kTrackEventStart, track, 0, nullptr);
            });
            break;
        case spine::kTrackEventEnd:
            node->setEndListener([node, handler](int track) {
                deliverEvent(node, handler, spine::kTrackEventEnd, track, 0, nullptr);
            });
            break;
        case spine::kTrackEventComplete:
            node->setCompleteListener([node, handler](int track, int loopCount) {
                deliverEvent(node, handler, spine::kTrackEventComplete, track, loopCount, nullptr);
            });
            break;
        case spine::kTrackEventUser:
            node->setEventListener([node, handler](int track, spEvent* event) {
                deliverEvent(node, handler, spine::kTrackEventUser, track, 0, event);
            });
            break;
        default:
            // No listener for another type: the stored function stays tied to nothing.
            return 0;
    }
    // deliverEvent looks for the id under this kind, so the listener set above calls nothing until
    // this entry exists. An event type of 2, for example, gives kind 66.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(node, handler, kFirstHandlerKind + type);
    return 0;
}

int SkeletonAnimation_unregisterSpineEventHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kScriptType, 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err))
        return lua_binding::raiseArgumentError(L, "unregisterScriptHandler", &err);
    auto* node = lua_binding::receiver<LuaSkeletonAnimation>(L, kScriptType);
    if (!node) return 0;
    const int type = clampToInteger<int>(lua_tonumber(L, 2));
    // The range test relies on the four event constants being consecutive, with start lowest and
    // user highest. A type outside them falls back to the first kind instead of raising an error.
    const int kind = type >= spine::kTrackEventStart && type <= spine::kTrackEventUser ? kFirstHandlerKind + type
                                                                                       : kFirstHandlerKind;
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(node, kind);
    return 0;
}

int SkeletonAnimation_setBlendFunc(lua_State* L) {
    // Only the two-number form is handled here. Any other count goes to the generated function
    // with the stack untouched, so the forms it accepts still work.
    if (argumentCount(L) != 2) return lua_bolt_spine_SkeletonRenderer_setBlendFunc(L);
    auto* node = lua_binding::receiver<spine::SkeletonAnimation>(L, kScriptType);
    if (!node) return lua_binding::raiseInvalidSelf(L, "setBlendFunc");
    int source = 0;
    int destination = 0;
    // The blend function changes only if both numbers convert; a failure in either leaves the node
    // as it was.
    if (luaval_to_Int(L, 2, &source, "sp.SkeletonAnimation:setBlendFunc") &&
        luaval_to_Int(L, 3, &destination, "sp.SkeletonAnimation:setBlendFunc")) {
        node->setBlendFunc(BlendFunc{static_cast<GLenum>(source), static_cast<GLenum>(destination)});
    }
    return 0;
}

int SkeletonAnimation_addAnimation(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 3 && argc != 4)
        return luaL_error(L, lua_binding::kCountErrorBlankNewline, "addAnimation", argc, 3);
    auto* node = lua_binding::receiver<spine::SkeletonAnimation>(L, kScriptType);
    if (!node) return lua_binding::raiseInvalidSelf(L, "addAnimation");
    int track = 0;
    bool loop = false;
    double delay = 0;
    bool converted = false;
    {
        // The name lives in an inner scope and is destroyed before the results are pushed;
        // "converted" carries the outcome out of it.
        std::string name;
        // Conversion stops at the first argument that fails, and nothing is queued then. With
        // three arguments index 5 is not read and the delay stays 0; addAnimation(0, "walk", true,
        // 0.5) has four and reads 0.5 from it.
        converted = luaval_to_Int(L, 2, &track, "sp.SkeletonAnimation:addAnimation") &&
                    luaval_to_String(L, 3, &name, "sp.SkeletonAnimation:addAnimation") &&
                    luaval_to_Bool(L, 4, &loop, "sp.SkeletonAnimation:addAnimation") &&
                    (argc == 3 || luaval_to_Double(L, 5, &delay, "sp.SkeletonAnimation:addAnimation"));
        if (converted) node->addAnimation(track, name, loop, static_cast<float>(delay));
    }
    if (!converted) return 0;
    // Returns the node itself so that calls can be chained. After a failed conversion nothing is
    // returned, and a chained call would meet nil.
    lua_pushvalue(L, 1);
    return 1;
}

// Follows the steps of addAnimation without a delay: exactly three arguments, the animation set
// only if all convert, and the node returned for chaining.
int SkeletonAnimation_setAnimation(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 3) return luaL_error(L, lua_binding::kCountErrorBlankNewline, "setAnimation", argc, 3);
    auto* node = lua_binding::receiver<spine::SkeletonAnimation>(L, kScriptType);
    if (!node) return lua_binding::raiseInvalidSelf(L, "setAnimation");
    int track = 0;
    bool loop = false;
    bool converted = false;
    {
        std::string name;
        converted = luaval_to_Int(L, 2, &track, "sp.SkeletonAnimation:setAnimation") &&
                    luaval_to_String(L, 3, &name, "sp.SkeletonAnimation:setAnimation") &&
                    luaval_to_Bool(L, 4, &loop, "sp.SkeletonAnimation:setAnimation");
        if (converted) node->setAnimation(track, name, loop);
    }
    if (!converted) return 0;
    lua_pushvalue(L, 1);
    return 1;
}

}  // namespace
}  // namespace bolt::lua_spine_manual

int lua_bolt_open_spine_manual(lua_State* L) {
    if (!L) return 0;
    using namespace bolt::lua_spine_manual;
    // The array has no closing null entry, so it cannot be handed as it is to luaL_register, which
    // reads up to one.
    static const luaL_Reg functions[] = {
        {"create", SkeletonAnimation_create},
        {"registerSpineEventHandler", SkeletonAnimation_registerSpineEventHandler},
        {"unregisterSpineEventHandler", SkeletonAnimation_unregisterSpineEventHandler},
        {"setBlendFunc", SkeletonAnimation_setBlendFunc},
        {"addAnimation", SkeletonAnimation_addAnimation},
        {"setAnimation", SkeletonAnimation_setAnimation},
    };
    bolt::lua_binding::installClassFunctions(L, kScriptType, functions);
    registerScriptTypeName<LuaSkeletonAnimation>("SkeletonAnimation", kScriptType);
    return 0;
}

int lua_bolt_open_spine_module(lua_State* L) {
    // The order matters: the generated classes come first, so that the manual opener adds its
    // functions to a class that is already set up.
    return bolt::lua_binding::openModule(L, {lua_bolt_bind_spine, lua_bolt_open_spine_manual});
}
