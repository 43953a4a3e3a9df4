#include "bolt/scripting/lua-bindings/core/LuaCoreManual.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <typeinfo>

#include "bolt/director/Scheduler.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/math/AffineTransform.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/physics/PhysicsBody.h"
#include "bolt/scene/actions/Action.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/ProtectedNode.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/core/LuaCoreManualDetail.h"
#include "bolt/scripting/lua-bindings/host/LuaExceptionGuard.h"
#include "bolt/scripting/lua-bindings/host/LuaGeneratedSupport.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

// Every function checks its argument count first and its receiver next, and raises its script
// error before any C++ object with a destructor exists (a script error is a longjmp).

namespace bolt {
namespace core_manual {
namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Returns the receiver so that calls chain.
int returnSelf(lua_State* L) {
    lua_settop(L, 1);
    return 1;
}

// ---- nodes ----

int Node_registerScriptHandler(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountError, "bt.Node:registerScriptHandler", argc, 1);
    Node* node = receiver<Node>(L, "bt.Node");
    if (!node) return invalidArguments(L, "lua_bolt_Node_registerScriptHandler");
    const int handler = toluafix_store_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(node, handler, HandlerType::NodeLifecycle);
    return 0;
}

int Node_unregisterScriptHandler(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountError, "bt.Node:unregisterScriptHandler", argc, 0);
    Node* node = receiver<Node>(L, "bt.Node");
    if (!node) return invalidArguments(L, "lua_bolt_Node_unregisterScriptHandler");
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(node, HandlerType::NodeLifecycle);
    return 0;
}

int Node_scheduleUpdateWithPriorityLua(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2) return countError(L, kCountError, "bt.Node:scheduleUpdateWithPriorityLua", argc, 2);
    Node* node = receiver<Node>(L, "bt.Node");
    if (!node) return invalidArguments(L, "lua_bolt_Node_scheduleUpdateWithPriorityLua");
    const int handler = toluafix_store_function(L, 2, 0);
    int priority = 0;
    if (!luaval_to_Int(L, 3, &priority, "bt.Node:scheduleUpdateWithPriorityLua")) return 0;
    node->scheduleUpdateWithPriorityLua(handler, priority);
    return 0;
}

int Node_unscheduleUpdate(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountError, "bt.Node:unscheduleUpdate", argc, 0);
    Node* node = receiver<Node>(L, "bt.Node");
    if (!node) return invalidArguments(L, "lua_bolt_Node_unscheduleUpdate");
    node->unscheduleUpdate();
    return 0;
}

// Up to two arguments are accepted and ignored: older scripts passed out-parameters.
int Node_getPosition(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc > 2) {
        return countError(L, "%s function in Node has wrong number of arguments: %d, was expecting %d\n",
                          "bt.Node:getPosition", argc, 0);
    }
    Node* node = receiver<Node>(L, "bt.Node");
    if (!node) return invalidArguments(L, "lua_bolt_Node_getPosition");
    float x = 0;
    float y = 0;
    node->getPosition(&x, &y);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}

// Two numbers, or one table read by the converter: the shared shape of setContentSize and
// setAnchorPoint. False when the arguments do not convert.
template <class Value, class FromTable>
bool readPairOrTable(lua_State* L, int argc, const char* scriptName, FromTable fromTable, Value* out) {
    if (argc == 2) {
        double first = 0;
        double second = 0;
        if (!luaval_to_Double(L, 2, &first, scriptName) || !luaval_to_Double(L, 3, &second, scriptName))
            return false;
        *out = Value(static_cast<float>(first), static_cast<float>(second));
        return true;
    }
    return fromTable(L, 2, out, scriptName);
}

int Node_setContentSize(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1 && argc != 2) return countError(L, kCountErrorSpaced, "bt.Node:setContentSize", argc, 1);
    Node* node = receiver<Node>(L, "bt.Node");
    if (!node) return invalidArguments(L, "lua_bolt_Node_setContentSize");
    Size size;
    if (!readPairOrTable(L, argc, "bt.Node:setContentSize", luaval_to_Size, &size)) return 0;
    node->setContentSize(size);
    return returnSelf(L);
}

int Node_setAnchorPoint(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1 && argc != 2) return countError(L, kCountErrorSpaced, "bt.Node:setAnchorPoint", argc, 1);
    Node* node = receiver<Node>(L, "bt.Node");
    if (!node) return invalidArguments(L, "lua_bolt_Node_setAnchorPoint");
    Vec2 point;
    if (!readPairOrTable(L, argc, "bt.Node:setAnchorPoint", luaval_to_Vec2, &point)) return 0;
    node->setAnchorPoint(point);
    return returnSelf(L);
}

// A node's parent is the node whose list holds it, and addChild and removeChild set it. A script's
// setParent may only say so again: another parent would not hold the node (and could go first,
// leaving the pointer dangling), and nil would let a second parent take a node the first still
// holds. Anything else is refused with a log line; the node itself and its descendants are refused
// by setParent itself.
bool listsChild(const Node* parent, const Node* child) {
    const std::vector<Node*>& children = parent->getChildrenConst();
    if (std::find(children.begin(), children.end(), child) != children.end()) return true;
    const auto* owner = dynamic_cast<const ProtectedNode*>(parent);
    if (!owner) return false;
    const std::vector<Node*>& parts = owner->getProtectedChildren();
    return std::find(parts.begin(), parts.end(), child) != parts.end();
}

int Node_setParent(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountErrorSpaced, "bt.Node:setParent", argc, 1);
    Node* node = receiver<Node>(L, "bt.Node");
    if (!node) return invalidArguments(L, "lua_bolt_Node_setParent");
    Node* parent = nullptr;
    if (!lua_isnil(L, 2)) {
        parent = lua_binding::argument<Node>(L, 2, "bt.Node");
        if (!parent) return invalidArguments(L, "lua_bolt_Node_setParent");
    }
    Node* holder = node->getParent();
    if (holder && !listsChild(holder, node)) holder = nullptr;
    if (parent != holder) {
        printLog("Node::setParent: %s",
                 parent ? "the node is not a child of that parent (addChild adds it)"
                        : "the node's parent still holds it (removeFromParent takes it out)");
        return returnSelf(L);
    }
    node->setParent(parent);
    return returnSelf(L);
}

// node:enumerateChildren(name, f): f(child) for every node the walk offers, until f answers true
// (or a number other than 0) or raises an error: an error that comes once would most likely come for
// every node, and after an interruption scripts must not be run again. The handler lives for this
// one call.
int Node_enumerateChildren(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2) return countError(L, kCountErrorSpaced, "enumerateChildren", argc, 2);
    Node* node = receiver<Node>(L, "bt.Node");
    if (!node) return invalidArguments(L, "lua_bolt_Node_enumerateChildren");
    // Called from a coroutine, L is the coroutine's state: the handler runs on the stack's main state,
    // so its argument goes there.
    LuaStack* stack = LuaStack::fromState(L);
    const int handler = toluafix_store_function(L, 3, 0);
    luaCatchException(L, [&] {
        const char* text = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "";
        const std::string name(text ? text : "");
        if (handler != 0 && stack) {
            node->enumerateChildren(name, [stack, handler](Node* child) {
                object_to_luaval(stack->getLuaState(), "bt.Node", child);
                bool failed = false;
                const int answer = stack->callHandlerChecked(handler, 1, &failed);
                return failed || answer != 0;
            });
        }
        return 0;
    });
    if (handler != 0) {
        if (stack) {
            stack->releaseScriptHandler(handler);
        } else {
            toluafix_release_function(L, handler);
        }
    }
    return returnSelf(L);
}

int Node_setAdditionalTransform(lua_State* L) {
    const int argc = argumentCount(L);
    Node* node = argc == 1 ? receiver<Node>(L, "bt.Node") : nullptr;
    if (argc == 1 && !node) return invalidArguments(L, "lua_bolt_Node_setAdditionalTransform");
    if (argc == 1) {
        AffineTransform affine;
        if (luaval_to_AffineTransform(L, 2, &affine, "bt.Node:setAdditionalTransform")) {
            node->setAdditionalTransform(affine);
            return returnSelf(L);
        }
        Mat4 matrix;
        if (luaval_to_Mat4(L, 2, &matrix, "bt.Node:setAdditionalTransform")) {
            node->setAdditionalTransform(&matrix);
            return returnSelf(L);
        }
    }
    return countError(L, kCountErrorSpaced, "bt.Node:setAdditionalTransform", argc, 1);
}

int Node_setRotationQuat(lua_State* L) {
    const int argc = argumentCount(L);
    Node* node = argc == 1 ? receiver<Node>(L, "bt.Node") : nullptr;
    if (argc == 1 && !node) return invalidArguments(L, "lua_bolt_Node_setRotationQuat");
    if (argc == 1) {
        Quaternion quat;
        if (luaval_to_Quaternion(L, 2, &quat, "bt.Node:setRotationQuat")) {
            node->setRotationQuat(quat);
            return returnSelf(L);
        }
    }
    return countError(L, kCountErrorSpaced, "bt.Node:setRotationQuat", argc, 1);
}

// Takes nil (no body) or a live "bt.PhysicsBody" object.
int Node_setPhysicsBody(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountErrorSpaced, "bt.Node:setPhysicsBody", argc, 1);
    Node* node = receiver<Node>(L, "bt.Node");
    if (!node) return invalidArguments(L, "lua_bolt_Node_setPhysicsBody");
    PhysicsBody* body = nullptr;
    if (!lua_isnil(L, 2)) {
        tolua_Error err;
        if (lua_type(L, 2) != LUA_TUSERDATA || !tolua_isusertype(L, 2, "bt.PhysicsBody", 0, &err))
            return invalidArguments(L, "lua_bolt_Node_setPhysicsBody");
        body = static_cast<PhysicsBody*>(tolua_tousertype(L, 2, nullptr));
        // A body that died is not taken for "no body".
        if (!body) return invalidArguments(L, "lua_bolt_Node_setPhysicsBody");
    }
    node->setPhysicsBody(body);
    return returnSelf(L);
}

int Node_removeFromPhysicsWorld(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountErrorSpaced, "bt.Node:removeFromPhysicsWorld", argc, 0);
    Node* node = receiver<Node>(L, "bt.Node");
    if (!node) return invalidArguments(L, "lua_bolt_Node_removeFromPhysicsWorld");
    node->removeFromPhysicsWorld();
    return returnSelf(L);
}

int Node_getPhysicsBody(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountErrorSpaced, "bt.Node:getPhysicsBody", argc, 0);
    Node* node = receiver<Node>(L, "bt.Node");
    if (!node) return invalidArguments(L, "lua_bolt_Node_getPhysicsBody");
    object_to_luaval<PhysicsBody>(L, "bt.PhysicsBody", node->getPhysicsBody());
    return 1;
}

// ---- actions ----

// Why an action cannot run on the node: "" when it can. The action's make-up is named by script
// types, so the script's author sees which action it was.
void refusalOfRun(Action* action, const Node* target, char* text, std::size_t size) {
    text[0] = '\0';
    Action* running = action ? ActionManager::runningElsewhere(action, target) : nullptr;
    if (!running) return;
    const char* actionType = lua_binding::scriptTypeNameOf(typeid(*action), "bt.Action");
    if (running == action) {
        std::snprintf(text, size, "the action %s already runs on another node (run a clone of it)", actionType);
    } else {
        std::snprintf(text, size, "the action %s holds a %s that already runs on another node (run a clone of it)",
                      actionType, lua_binding::scriptTypeNameOf(typeid(*running), "bt.Action"));
    }
}

// An action object runs on one node at a time: one already running elsewhere (or holding one that
// does) is refused with a script error instead of being moved to this node.
int Node_runAction(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountErrorSpaced, "bt.Node:runAction", argc, 1);
    Node* node = receiver<Node>(L, "bt.Node");
    if (!node) return invalidArguments(L, "lua_bolt_Node_runAction");
    if (lua_isnil(L, 2)) {
        lua_binding::warnScriptMistake(L, "bt.Node:runAction: argument #2 is nil, so the call does nothing");
        lua_pushnil(L);
        return 1;
    }
    auto* action = lua_binding::argument<Action>(L, 2, "bt.Action");
    if (!action) return lua_binding::raiseArgumentTypeError(L, "bt.Node:runAction", 2, "bt.Action");
    char refusal[256];
    refusalOfRun(action, node, refusal, sizeof(refusal));
    if (refusal[0] != '\0') return luaL_error(L, "bt.Node:runAction: %s", refusal);
    object_to_luaval<Action>(L, "bt.Action", node->runAction(action));
    return 1;
}

int ActionManager_addAction(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 3) return countError(L, kCountErrorSpaced, "bt.ActionManager:addAction", argc, 3);
    ActionManager* manager = receiver<ActionManager>(L, "bt.ActionManager");
    if (!manager) return invalidArguments(L, "lua_bolt_ActionManager_addAction");
    auto* action = lua_binding::argument<Action>(L, 2, "bt.Action");
    auto* target = lua_binding::argument<Node>(L, 3, "bt.Node");
    bool paused = false;
    if (!action || !target || !luaval_to_Bool(L, 4, &paused, "bt.ActionManager:addAction"))
        return invalidArguments(L, "lua_bolt_ActionManager_addAction");
    char refusal[256];
    refusalOfRun(action, target, refusal, sizeof(refusal));
    if (refusal[0] != '\0') return luaL_error(L, "bt.ActionManager:addAction: %s", refusal);
    manager->addAction(action, target, paused);
    return returnSelf(L);
}

// ---- scenes ----

// The world is handed over as a plain value: scripts never own it.
int Scene_getPhysicsWorld(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountErrorSpaced, "bt.Scene:getPhysicsWorld", argc, 0);
    Scene* scene = receiver<Scene>(L, "bt.Scene");
    if (!scene) return invalidArguments(L, "lua_bolt_Scene_getPhysicsWorld");
    PhysicsWorld* world = scene->getPhysicsWorld();
    const int top = lua_gettop(L);
    if (world) tolua_pushusertype(L, world, "bt.PhysicsWorld");
    // Without a world, or while "bt.PhysicsWorld" is not a registered class (nothing was pushed).
    if (lua_gettop(L) == top) lua_pushnil(L);
    return 1;
}

int Scene_createWithPhysics(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountErrorTrailing, "bt.Scene:createWithPhysics", argc, 0);
    object_to_luaval(L, "bt.Scene", Scene::createWithPhysics());
    return 1;
}

// ---- the scheduler ----

int Scheduler_scheduleScriptFunc(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 3) return countError(L, kCountError, "bt.Scheduler:scheduleScriptFunc", argc, 3);
    Scheduler* scheduler = receiver<Scheduler>(L, "bt.Scheduler");
    if (!scheduler) return invalidArguments(L, "lua_bolt_Scheduler_scheduleScriptFunc");
    // The entry is made all the same (a function that is not one is stored as no function), but a
    // script that put the interval first would wait for a call that never comes.
    if (lua_type(L, 2) != LUA_TFUNCTION || lua_type(L, 3) != LUA_TNUMBER) {
        lua_binding::warnScriptMistake(
            L,
            "bt.Scheduler:scheduleScriptFunc(%s, %s, ...): the arguments are the function, the interval in "
            "seconds and whether it starts paused; %s",
            luaL_typename(L, 2), luaL_typename(L, 3),
            lua_type(L, 2) == LUA_TFUNCTION ? "the interval reads as 0 (every frame)" : "nothing will be called");
    }
    const int handler = toluafix_store_function(L, 2, 0);
    const auto interval = static_cast<float>(tolua_tonumber(L, 3, 0));
    const bool paused = tolua_toboolean(L, 4, 0) != 0;
    const unsigned int entry = scheduler->scheduleScriptFunc(handler, interval, paused);
    lua_pushnumber(L, static_cast<lua_Number>(entry));
    return 1;
}

int Scheduler_unscheduleScriptEntry(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountError, "bt.Scheduler:unscheduleScriptEntry", argc, 1);
    Scheduler* scheduler = receiver<Scheduler>(L, "bt.Scheduler");
    if (!scheduler) return invalidArguments(L, "lua_bolt_Scheduler_unscheduleScriptEntry");
    scheduler->unscheduleScriptEntry(toUInt32(tolua_tonumber(L, 2, 0)));
    return 0;
}

}  // namespace

void openNodeFunctions(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"registerScriptHandler", Node_registerScriptHandler},
        {"unregisterScriptHandler", Node_unregisterScriptHandler},
        {"scheduleUpdateWithPriorityLua", Node_scheduleUpdateWithPriorityLua},
        {"unscheduleUpdate", Node_unscheduleUpdate},
        {"getPosition", Node_getPosition},
        {"setContentSize", Node_setContentSize},
        {"setAnchorPoint", Node_setAnchorPoint},
        {"enumerateChildren", Node_enumerateChildren},
        {"setAdditionalTransform", Node_setAdditionalTransform},
        {"setRotationQuat", Node_setRotationQuat},
        {"setPhysicsBody", Node_setPhysicsBody},
        {"removeFromPhysicsWorld", Node_removeFromPhysicsWorld},
        {"getPhysicsBody", Node_getPhysicsBody},
        {"runAction", Node_runAction},
        {"setParent", Node_setParent},
    };
    setClassFunctions(L, "bt.Node", functions);
}

void openActionManagerFunctions(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"addAction", ActionManager_addAction},
    };
    setClassFunctions(L, "bt.ActionManager", functions);
}

void openSceneFunctions(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"getPhysicsWorld", Scene_getPhysicsWorld},
        {"createWithPhysics", Scene_createWithPhysics},
    };
    setClassFunctions(L, "bt.Scene", functions);
}

void openSchedulerFunctions(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"scheduleScriptFunc", Scheduler_scheduleScriptFunc},
        {"unscheduleScriptEntry", Scheduler_unscheduleScriptEntry},
    };
    setClassFunctions(L, "bt.Scheduler", functions);
}

}  // namespace core_manual
}  // namespace bolt

int lua_bolt_open_core_manual(lua_State* L) {
    using namespace bolt::core_manual;
    if (L == nullptr) return 0;
    // In registration order. The particle and tile-map classes get their functions once the
    // engine has them.
    openRefFunctions(L);
    openNodeFunctions(L);
    openSceneFunctions(L);
    openLayerInputFunctions(L);
    openMenuItemFunctions(L);
    openMenuItemConstructors(L);
    openMenuFunctions(L);
    openSchedulerFunctions(L);
    openActionManagerFunctions(L);
    openActionConstructors(L);
    openDrawNodeFunctions(L);
    openSpriteBlendFunctions(L);
    openLayerMultiplexFunctions(L);
    openFileUtilsFunctions(L);
    openUserDefaultFunctions(L);
    openGLProgramFunctions(L);
    openTextureFunctions(L);
    openSpriteBatchNodeFunctions(L);
    openEventListenerFunctions(L);
    openScriptListenerFunctions(L);
    openActionReverseFunctions(L);
    openEffectBlendFunctions(L);
    openLabelFunctions(L);
    openTileMapFunctions(L);
    openConsoleFunctions(L);
    openGLProgramStateFunctions(L);
    openOrbitCameraFunctions(L);
    openApplicationFunctions(L);
    openTextureCacheFunctions(L);
    openGLViewFunctions(L);
    openCameraFunctions(L);
    return 0;
}
