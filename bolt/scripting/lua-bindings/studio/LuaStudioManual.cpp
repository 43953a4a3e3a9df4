// The editor binding area: frame ranges as tables, the loader's timeline, the armature and timeline
// script callbacks, and the module opener.

#include "bolt/scripting/lua-bindings/studio/LuaStudioManual.h"

#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/armature/runtime/ArmatureAnimation.h"
#include "bolt/editor-support/armature/runtime/Bone.h"
#include "bolt/editor-support/layout/loader/StudioLoader.h"
#include "bolt/editor-support/timeline/ActionTimeline.h"
#include "bolt/editor-support/timeline/ActionTimelineCache.h"
#include "bolt/editor-support/timeline/Frame.h"
#include "bolt/scripting/lua-bindings/auto/lua_bolt_studio_auto.hpp"
#include "bolt/scripting/lua-bindings/auto/lua_bolt_studioloader_auto.hpp"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaGeneratedSupport.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"
#include "bolt/scripting/lua-bindings/studio/LuaArmatureWrapper.h"
#include "bolt/scripting/lua-bindings/studio/LuaCustomGUIReader.h"

namespace bolt::lua_studio_manual {
namespace {

// A frame index from a script number: truncated toward zero; NaN and values beyond int give the
// nearest int (0 for NaN) rather than an undefined conversion.
int frameIndex(lua_Number value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<lua_Number>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (value >= static_cast<lua_Number>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

int intField(lua_State* L, int table, const char* key) {
    lua_pushstring(L, key);
    bolt::lua_binding::readTableField(L, table);
    const int value = lua_type(L, -1) == LUA_TNUMBER ? frameIndex(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    return value;
}

// "createNode" of "bt.StudioLoader" (class, file name [, anything]): with a second argument, which
// is not read, the form with an empty node callback, which builds binary layout files only. The
// generator cannot give that form: the callback has no script form.
int StudioLoader_createNode_body(lua_State* L, void*, int argc, int* expected) {
    if (argc == 1 || argc == 2) {
        std::string fileName;
        if (!luaval_to_String(L, 2, &fileName, "bt.StudioLoader:createNode")) return lua_binding::kInvalidArguments;
        Node* node = argc == 1 ? StudioLoader::createNode(fileName)
                               : StudioLoader::createNode(fileName, StudioLoader::NodeCreatedCallback());
        object_to_luaval<Node>(L, "bt.Node", node);
        return 1;
    }
    *expected = 1;
    return lua_binding::kWrongCount;
}

int StudioLoader_createNode(lua_State* L) {
    static const lua_binding::WrapperInfo info{"lua_bolt_studioloader_StudioLoader_createNode",
                                               "bt.StudioLoader:createNode", nullptr,
                                               lua_binding::kStaticSingleCountError,
                                               lua_binding::WrapperStyle::Checked};
    return lua_binding::callWrapper(L, info, StudioLoader_createNode_body);
}

// "new" of "bt.StudioLoader" (class): a loader of the script's own, with empty loader tables until
// its init. The loader is not reference counted: the script's garbage collector owns it, and the
// collector below deletes it with its userdata.
int StudioLoader_new(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L, lua_binding::kCountErrorNewline, "bt.StudioLoader:StudioLoader", argc, 0);
    auto* loader = new (std::nothrow) StudioLoader();
    if (loader == nullptr) return 0;
    tolua_pushusertype(L, loader, "bt.StudioLoader");
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

// The collector of "bt.StudioLoader", behind the binding's guard (toluafix_set_collector): it runs
// only for a loader the script's collector owns, once, whether the garbage collector or a script
// reaches it; the process-wide loader is never the collector's. A loader that builds (a script
// called from its build collected it by hand) goes when the build ends.
int StudioLoader_collect(lua_State* L) {
    StudioLoader::destroy(static_cast<StudioLoader*>(*static_cast<void**>(lua_touserdata(L, 1))));
    return 0;
}

// "createTimeline" of "bt.StudioLoader" (class, file name).
int StudioLoader_createTimeline(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L, lua_binding::kCountErrorNewlineBlank, "bt.StudioLoader:createTimeline", argc, 1);
    std::string fileName;
    if (!luaval_to_String(L, 2, &fileName, "bt.StudioLoader:createTimeline")) return 0;
    studio::timeline::ActionTimeline* timeline = StudioLoader::createTimeline(fileName);
    object_to_luaval<studio::timeline::ActionTimeline>(L, "bts.ActionTimeline", timeline);
    return 1;
}

// "getInstance" of "bts.ActionTimelineCache" (class): the cache as a plain user value; scripts do not
// count references to it.
int ActionTimelineCache_getInstance(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L, lua_binding::kCountErrorNewlineBlank, "bts.ActionTimelineCache:getInstance", argc, 0);
    tolua_pushusertype(L, studio::timeline::ActionTimelineCache::getInstance(), "bts.ActionTimelineCache");
    return 1;
}

// The stack of the engine installed when the timeline calls back, not of the one that was there when
// the function was set.
LuaStack* currentStack() {
    LuaEngine* engine = LuaEngine::peekInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

// "setFrameEventCallFunc" of "bts.ActionTimeline" (timeline, function): the function hears every
// event frame the timeline passes, with the frame under its own script type.
int ActionTimeline_setFrameEventCallFunc(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L,
                          "'setFrameEventCallFunc' function of ActionTimeline has wrong number of arguments: %d, "
                          "was expecting %d\n",
                          argc, 1);
    auto* timeline = lua_binding::receiver<studio::timeline::ActionTimeline>(L, "bts.ActionTimeline");
    if (!timeline) return lua_binding::raiseInvalidSelf(L, "setFrameEventCallFunc");
    const int handler = toluafix_store_function(L, 2, 0);
    timeline->setFrameEventCallFunc([handler](studio::timeline::Frame* frame) {
        LuaStack* stack = currentStack();
        if (!stack || handler == 0) return;
        object_to_luaval<studio::timeline::Frame>(stack->getLuaState(), "bts.Frame", frame);
        stack->callHandler(handler, 1);
    });
    return 0;
}

// "setLastFrameCallFunc" of "bts.ActionTimeline" (timeline, function): called, without arguments, each
// time the timeline reaches its last frame.
int ActionTimeline_setLastFrameCallFunc(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L, lua_binding::kCountErrorNewline, "bts.ActionTimeline:setLastFrameCallFunc", argc, 1);
    auto* timeline = lua_binding::receiver<studio::timeline::ActionTimeline>(L, "bts.ActionTimeline");
    if (!timeline) return lua_binding::raiseInvalidSelf(L, "setLastFrameCallFunc");
    const int handler = toluafix_store_function(L, 2, 0);
    timeline->setLastFrameCallFunc([handler]() {
        LuaStack* stack = currentStack();
        if (!stack || handler == 0) return;
        stack->callHandler(handler, 0);
    });
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Armatures. Each event function of an animation gets a wrapper of its own, under which the script
// function is registered; the animation's callback holds the wrapper (in a retaining list) until the
// callback is replaced or the animation goes.

constexpr ScriptHandlerMgr::HandlerType kArmatureEvent = ScriptHandlerMgr::HandlerType::ArmatureEvent;

using WrapperHolder = Vector<studio::LuaArmatureWrapper*>;

// A new wrapper holding the function at `lo` under the armature event kind, in a list that keeps it;
// empty when the wrapper cannot be made. A value that is no function registers nothing: *handler is 0.
WrapperHolder makeWrapper(lua_State* L, int lo, int* handler) {
    WrapperHolder holder;
    *handler = toluafix_store_function(L, lo, 0);
    auto* wrapper = new (std::nothrow) studio::LuaArmatureWrapper();
    if (wrapper == nullptr) {
        if (*handler != 0) toluafix_release_function(L, *handler);
        *handler = 0;
        return holder;
    }
    wrapper->autorelease();
    holder.pushBack(wrapper);
    if (*handler != 0) ScriptHandlerMgr::getInstance()->registerScriptHandler(wrapper, *handler, kArmatureEvent);
    return holder;
}

// Hands one armature event to the wrapper's script function. The list is copied for the call: a
// script function that replaces the callback it was called from must not free the wrapper under it.
void sendArmatureEvent(const WrapperHolder& holder, LuaEventArmatureData* record) {
    LuaEngine* engine = LuaEngine::peekInstance();
    const WrapperHolder kept(holder);
    if (engine == nullptr || kept.empty()) return;
    BasicScriptData data(kept.front(), record);
    engine->handleScriptEvent(static_cast<int>(kArmatureEvent), &data);
}

// Events name their armature and bone as nodes.
void* asNode(Node* node) {
    return node;
}

// The animation an event function is set on, called with the one function: a wrong count or
// receiver raises a script error (before anything is made that would need freeing).
studio::ArmatureAnimation* listenerTarget(lua_State* L, const char* name) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        luaL_error(L, "'%s' function of ArmatureAnimation has wrong number of arguments: %d, was expecting %d\n", name,
                   argc, 1);
    auto* animation = lua_binding::receiver<studio::ArmatureAnimation>(L, "bts.ArmatureAnimation");
    if (!animation) lua_binding::raiseInvalidSelf(L, name);
    return animation;
}

// "setMovementEventCallFunc" of "bts.ArmatureAnimation" (animation, function): the function hears
// (armature, movement event type, movement id).
int ArmatureAnimation_setMovementEventCallFunc(lua_State* L) {
    studio::ArmatureAnimation* animation = listenerTarget(L, "setMovementEventCallFunc");
    int handler = 0;
    WrapperHolder holder = makeWrapper(L, 2, &handler);
    if (holder.empty()) return 0;
    animation->setMovementEventCallFunc(
        [handler, holder](studio::Armature* armature, studio::MovementEventType type, const std::string& id) {
            if (handler == 0) return;
            LuaArmatureMovementEventData movement{asNode(armature), static_cast<int>(type), id.c_str()};
            LuaEventArmatureData record{0, &movement};
            sendArmatureEvent(holder, &record);
        });
    return 0;
}

// "setFrameEventCallFunc" of "bts.ArmatureAnimation" (animation, function): the function hears
// (bone, frame event name, origin frame index, current frame index).
int ArmatureAnimation_setFrameEventCallFunc(lua_State* L) {
    studio::ArmatureAnimation* animation = listenerTarget(L, "setFrameEventCallFunc");
    int handler = 0;
    WrapperHolder holder = makeWrapper(L, 2, &handler);
    if (holder.empty()) return 0;
    animation->setFrameEventCallFunc(
        [handler, holder](studio::Bone* bone, const std::string& name, int originFrame, int currentFrame) {
            if (handler == 0) return;
            LuaArmatureFrameEventData frame{asNode(bone), name.c_str(), originFrame, currentFrame};
            LuaEventArmatureData record{1, &frame};
            sendArmatureEvent(holder, &record);
        });
    return 0;
}

// A path argument: its text, or empty for anything that is no string or number.
std::string pathArgument(lua_State* L, int lo) {
    if (!lua_isstring(L, lo)) return std::string();
    size_t length = 0;
    const char* text = lua_tolstring(L, lo, &length);
    return std::string(text, length);
}

// "addArmatureFileInfoAsync" of "bts.ArmatureDataManager" (manager, [image, plist,] config file,
// function): the function hears the loaded share of the queued files, from 0 to 1.
int ArmatureDataManager_addArmatureFileInfoAsync(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 4 && argc != 2)
        return luaL_error(L,
                          "'addArmatureFileInfoAsync' function of ArmatureDataManager has wrong number of "
                          "arguments: %d, was expecting %d\n",
                          argc, 2);
    auto* manager = lua_binding::receiver<studio::ArmatureDataManager>(L, "bts.ArmatureDataManager");
    if (!manager) return lua_binding::raiseInvalidSelf(L, "addArmatureFileInfoAsync");
    int handler = 0;
    WrapperHolder holder = makeWrapper(L, argc + 1, &handler);
    if (holder.empty()) return 0;
    // The manager keeps the wrapper until the load is handed back.
    const auto progress =
        static_cast<SEL_SCHEDULE>(&studio::LuaArmatureWrapper::addArmatureFileInfoAsyncCallback);
    if (argc == 4)
        manager->addArmatureFileInfoAsync(pathArgument(L, 2), pathArgument(L, 3), pathArgument(L, 4),
                                          holder.front(), progress);
    else
        manager->addArmatureFileInfoAsync(pathArgument(L, 2), holder.front(), progress);
    return 0;
}

// The bone a flag function is called on with `expected` arguments: a wrong count (the text has two
// blanks before "has") or receiver raises a script error.
studio::Bone* flagTarget(lua_State* L, const char* name, int expected) {
    const int argc = lua_gettop(L) - 1;
    if (argc != expected)
        luaL_error(L, "'%s' function of Bone  has wrong number of arguments: %d, was expecting %d\n", name, argc,
                   expected);
    auto* bone = lua_binding::receiver<studio::Bone>(L, "bts.Bone");
    if (!bone) lua_binding::raiseInvalidSelf(L, name);
    return bone;
}

// "setIgnoreMovementBoneData" of "bts.Bone" (bone, flag): the flag as script truth.
int Bone_setIgnoreMovementBoneData(lua_State* L) {
    flagTarget(L, "setIgnoreMovementBoneData", 1)->setIgnoreMovementBoneData(lua_toboolean(L, 2) != 0);
    return 0;
}

// "getIgnoreMovementBoneData" of "bts.Bone" (bone).
int Bone_getIgnoreMovementBoneData(lua_State* L) {
    lua_pushboolean(L, flagTarget(L, "getIgnoreMovementBoneData", 0)->getIgnoreMovementBoneData() ? 1 : 0);
    return 1;
}

}  // namespace
}  // namespace bolt::lua_studio_manual

bool luaval_to_AnimationInfo(lua_State* L, int lo, studio::timeline::AnimationInfo* outValue, const char*) {
    if (L == nullptr || outValue == nullptr || !lua_istable(L, lo)) return false;
    using bolt::lua_studio_manual::intField;
    const int table = lo > 0 || lo <= LUA_REGISTRYINDEX ? lo : lua_gettop(L) + lo + 1;
    lua_pushstring(L, "name");
    bolt::lua_binding::readTableField(L, table);
    const int nameType = lua_type(L, -1);
    if (nameType == LUA_TSTRING || nameType == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        outValue->name.assign(text, length);
    } else {
        outValue->name.clear();
    }
    lua_pop(L, 1);
    outValue->startIndex = intField(L, table, "startIndex");
    outValue->endIndex = intField(L, table, "endIndex");
    return !bolt::lua_binding::conversionErrorKept();
}

void AnimationInfo_to_luaval(lua_State* L, const studio::timeline::AnimationInfo& info) {
    if (L == nullptr) return;
    lua_newtable(L);
    lua_pushstring(L, "name");
    lua_pushlstring(L, info.name.data(), info.name.size());
    lua_rawset(L, -3);
    lua_pushstring(L, "startIndex");
    lua_pushnumber(L, static_cast<lua_Number>(info.startIndex));
    lua_rawset(L, -3);
    lua_pushstring(L, "endIndex");
    lua_pushnumber(L, static_cast<lua_Number>(info.endIndex));
    lua_rawset(L, -3);
}

int lua_bolt_open_studioloader_manual(lua_State* L) {
    if (!L) return 0;
    using namespace bolt::lua_studio_manual;
    static const luaL_Reg loader[] = {{"createNode", StudioLoader_createNode},
                                      {"createTimeline", StudioLoader_createTimeline},
                                      {"new", StudioLoader_new}};
    bolt::lua_binding::installClassFunctions(L, "bt.StudioLoader", loader);
    toluafix_set_collector(L, "bt.StudioLoader", StudioLoader_collect);
    return 0;
}

int lua_bolt_open_studio_manual(lua_State* L) {
    if (!L) return 0;
    using namespace bolt::lua_studio_manual;
    static const luaL_Reg animation[] = {{"setMovementEventCallFunc", ArmatureAnimation_setMovementEventCallFunc},
                                         {"setFrameEventCallFunc", ArmatureAnimation_setFrameEventCallFunc}};
    bolt::lua_binding::installClassFunctions(L, "bts.ArmatureAnimation", animation);
    static const luaL_Reg manager[] = {{"addArmatureFileInfoAsync", ArmatureDataManager_addArmatureFileInfoAsync}};
    bolt::lua_binding::installClassFunctions(L, "bts.ArmatureDataManager", manager);
    static const luaL_Reg bone[] = {{"setIgnoreMovementBoneData", Bone_setIgnoreMovementBoneData},
                                    {"getIgnoreMovementBoneData", Bone_getIgnoreMovementBoneData}};
    bolt::lua_binding::installClassFunctions(L, "bts.Bone", bone);
    static const luaL_Reg cache[] = {{"getInstance", ActionTimelineCache_getInstance}};
    bolt::lua_binding::installClassFunctions(L, "bts.ActionTimelineCache", cache);
    static const luaL_Reg timeline[] = {{"setFrameEventCallFunc", ActionTimeline_setFrameEventCallFunc},
                                        {"setLastFrameCallFunc", ActionTimeline_setLastFrameCallFunc}};
    bolt::lua_binding::installClassFunctions(L, "bts.ActionTimeline", timeline);
    return 0;
}

int lua_bolt_open_studio_module(lua_State* L) {
    return bolt::lua_binding::openModule(L, {lua_bolt_bind_studio, lua_bolt_bind_studioloader,
                                             lua_bolt_open_studio_manual, lua_bolt_open_studioloader_manual,
                                             lua_bolt_open_custom_gui_reader});
}
