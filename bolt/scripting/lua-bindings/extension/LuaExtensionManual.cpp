// The updaters' script hooks and the extension module opener.

#include "bolt/scripting/lua-bindings/extension/LuaExtensionManual.h"

#include <new>

#include "bolt/controls/Control.h"
#include "bolt/network/update/AssetsManagerEx.h"
#include "bolt/network/update/EventAssetsManagerEx.h"
#include "bolt/network/update/EventListenerAssetsManagerEx.h"
#include "bolt/scripting/lua-bindings/auto/lua_bolt_extension_auto.hpp"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

using bolt::ScriptHandlerMgr;
using bolt::extension::Control;
using bolt::extension::ControlEvent;
using bolt::extension::AssetsManager;
using bolt::extension::AssetsManagerEx;
using bolt::extension::EventAssetsManagerEx;
using bolt::extension::EventListenerAssetsManagerEx;

LuaAssetsManagerDelegateProtocol::~LuaAssetsManagerDelegateProtocol() {
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
}

void LuaAssetsManagerDelegateProtocol::forward(int kind, int* value) {
    if (ScriptHandlerMgr::getInstance()->findObjectHandler(this, kind) == 0) return;
    bolt::LuaEngine* engine = bolt::LuaEngine::peekInstance();
    if (!engine) return;
    bolt::HandlerEventData data(this, value);
    engine->handleScriptEvent(kind, &data);
}

void LuaAssetsManagerDelegateProtocol::onUpdateProgress(int percent) {
    forward(int(ScriptHandlerMgr::HandlerType::AssetsUpdateProgress), &percent);
}

void LuaAssetsManagerDelegateProtocol::onUpdateSuccess() {
    forward(int(ScriptHandlerMgr::HandlerType::AssetsUpdateSuccess), nullptr);
}

void LuaAssetsManagerDelegateProtocol::onUpdateError(int errorCode) {
    forward(int(ScriptHandlerMgr::HandlerType::AssetsUpdateError), &errorCode);
}

namespace bolt::lua_extension_manual {
namespace {

int argumentCount(lua_State* L) {
    return lua_gettop(L) - 1;
}

// A control event mask from a script number: only the nine event bits count; anything that is no
// number in the int range (NaN included) is no bit at all.
int controlEventMask(lua_State* L, int index) {
    const lua_Number value = lua_tonumber(L, index);
    if (!(value >= 0 && value < 2147483648.0)) return 0;
    return static_cast<int>(value) & ((1 << ControlEvent::kBitCount) - 1);
}

// "registerControlEventHandler" of "bt.Control" (control, function, mask): the function becomes the
// control's handler of kind 7 + i for every event bit i set in the mask.
int Control_registerControlEventHandler(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2)
        return luaL_error(L, "%s function of Control has wrong number of arguments: %d, was expecting %d\n",
                          "bt.Control:registerControlEventHandler", argc, 2);
    auto* control = lua_binding::receiver<Control>(L, "bt.Control");
    if (!control) return 0;
    const int mask = controlEventMask(L, 3);
    for (int i = 0; i < ControlEvent::kBitCount; ++i) {
        if (!(mask & (1 << i))) continue;
        // An id of its own per bit: replacing or dropping the handler of one bit releases that id,
        // which must not take the function away from the other bits.
        const int handler = toluafix_store_function(L, 2, 0);
        ScriptHandlerMgr::getInstance()->registerScriptHandler(
            static_cast<void*>(control), handler, int(ScriptHandlerMgr::HandlerType::ControlEventBit0) + i);
    }
    return 0;
}

// "unregisterControlEventHandler" of "bt.Control" (control, mask): drops the handler of the lowest
// event bit set in the mask; the other bits keep theirs.
int Control_unregisterControlEventHandler(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1)
        return luaL_error(L, "%s function of Control  has wrong number of arguments: %d, was expecting %d\n",
                          "bt.Control:unregisterControlEventHandler", argc, 1);
    auto* control = lua_binding::receiver<Control>(L, "bt.Control");
    if (!control) return 0;
    const int mask = controlEventMask(L, 2);
    for (int i = 0; i < ControlEvent::kBitCount; ++i) {
        if (!(mask & (1 << i))) continue;
        ScriptHandlerMgr::getInstance()->unregisterScriptHandler(
            static_cast<void*>(control), int(ScriptHandlerMgr::HandlerType::ControlEventBit0) + i);
        break;
    }
    return 0;
}

// "setDelegate" of "bt.AssetsManager" (manager, function, type): type 0 progress, 1 success,
// 2 error. One adapter per updater serves all three.
int AssetsManager_setDelegate(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2)
        return luaL_error(L, lua_binding::kCountErrorNewline, "bt.AssetsManager:setDelegate", argc, 2);
    auto* manager = lua_binding::receiver<AssetsManager>(L, "bt.AssetsManager");
    if (!manager) return 0;
    auto* adapter = dynamic_cast<LuaAssetsManagerDelegateProtocol*>(manager->getDelegate());
    if (!adapter) {
        adapter = new (std::nothrow) LuaAssetsManagerDelegateProtocol();
        if (!adapter) return 0;
        manager->setUserObject(adapter);
        manager->setDelegate(adapter);
        adapter->release();
    }
    const int handler = toluafix_store_function(L, 2, 0);
    const lua_Number type = lua_tonumber(L, 3);
    const int kind = (type > -1.0e6 && type < 1.0e6 ? static_cast<int>(type) : -1000000) +
                     int(ScriptHandlerMgr::HandlerType::AssetsUpdateProgress);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(static_cast<void*>(adapter), handler, kind);
    return 0;
}

// "create" of "bt.EventListenerAssetsManagerEx" (class, manager, function).
int EventListenerAssetsManagerEx_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2) return luaL_error(L, lua_binding::kCountErrorBlankNewline, "create", argc, 2);
    auto* manager = static_cast<AssetsManagerEx*>(tolua_tousertype(L, 2, nullptr));
    const int handler = toluafix_store_function(L, 3, 0);
    EventListenerAssetsManagerEx* listener = EventListenerAssetsManagerEx::create(
        manager, [origin = LuaCallbackOrigin(L), handler](EventAssetsManagerEx* event) {
            // Events outlive nothing, but the listener may outlive the interpreter that made it.
            LuaStack* stack = origin.liveStack();
            if (!stack) return;
            LuaStackFrame frame(stack->getLuaState());
            object_to_luaval<EventAssetsManagerEx>(stack->getLuaState(), "bt.EventAssetsManagerEx", event);
            stack->callHandler(handler, 1);
        });
    object_to_luaval<EventListenerAssetsManagerEx>(L, "bt.EventListenerAssetsManagerEx", listener);
    return 1;
}

}  // namespace
}  // namespace bolt::lua_extension_manual

int lua_bolt_open_extension_manual(lua_State* L) {
    if (!L) return 0;
    using namespace bolt::lua_extension_manual;
    // Classes the engine does not have yet (scroll and table views, 3D particles) are not
    // registered, so their functions are skipped.
    static const luaL_Reg control[] = {{"registerControlEventHandler", Control_registerControlEventHandler},
                                       {"unregisterControlEventHandler", Control_unregisterControlEventHandler}};
    bolt::lua_binding::installClassFunctions(L, "bt.Control", control);
    static const luaL_Reg assetsManager[] = {{"setDelegate", AssetsManager_setDelegate}};
    bolt::lua_binding::installClassFunctions(L, "bt.AssetsManager", assetsManager);
    static const luaL_Reg listener[] = {{"create", EventListenerAssetsManagerEx_create}};
    bolt::lua_binding::installClassFunctions(L, "bt.EventListenerAssetsManagerEx", listener);
    return 0;
}

int lua_bolt_open_extension_module(lua_State* L) {
    return bolt::lua_binding::openModule(L, {lua_bolt_bind_extension, lua_bolt_open_extension_manual});
}
