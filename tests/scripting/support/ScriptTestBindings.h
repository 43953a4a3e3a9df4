#pragma once

// A handful of engine classes bound to scripts by hand with tolua++, for the script host's tests,
// its Lua test host and its benchmark (the generated bindings come later): "bt.Ref", "bt.Node",
// "bt.Sprite", "bt.Layer" and "bt.CallFunc", each method checking its receiver as the generated
// ones do.

#include <string>
#include <typeinfo>
#include <unordered_map>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/scene/layers/Layer.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/manual/tolua_fix.h"

extern std::unordered_map<std::string, std::string> scriptTypeNameByTypeId;

namespace bolt {
namespace script_test {

inline void pushObject(lua_State* L, Ref* object, const char* type) {
    if (!object) {
        lua_pushnil(L);
        return;
    }
    toluafix_push_object(L, static_cast<int>(object->_ID), &object->_luaID, object, type);
}

// The receiver of a method; a null one (its object died) is an error, as in the generated bindings.
template <class T>
T* self(lua_State* L, const char* type, const char* function) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, type, 0, &err)) {
        tolua_error(L, "#ferror in function 'self'.", &err);
        return nullptr;
    }
    auto* object = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    if (!object) luaL_error(L, "invalid 'cobj' in function '%s'", function);
    return object;
}

inline int Ref_retain(lua_State* L) {
    self<Ref>(L, "bt.Ref", "Ref:retain")->retain();
    lua_settop(L, 1);
    return 1;
}
inline int Ref_release(lua_State* L) {
    // The object may die here: nothing of it is touched afterwards.
    self<Ref>(L, "bt.Ref", "Ref:release")->release();
    return 0;
}
inline int Ref_getReferenceCount(lua_State* L) {
    lua_pushinteger(L, self<Ref>(L, "bt.Ref", "Ref:getReferenceCount")->getReferenceCount());
    return 1;
}

inline int Node_create(lua_State* L) {
    pushObject(L, Node::create(), "bt.Node");
    return 1;
}
inline int Node_getTag(lua_State* L) {
    lua_pushinteger(L, self<Node>(L, "bt.Node", "Node:getTag")->getTag());
    return 1;
}
inline int Node_setTag(lua_State* L) {
    self<Node>(L, "bt.Node", "Node:setTag")->setTag(static_cast<int>(luaL_checkinteger(L, 2)));
    lua_settop(L, 1);
    return 1;
}
// Two numbers in, the object out: the shape of most generated setters.
inline int Node_setPosition(lua_State* L) {
    Node* node = self<Node>(L, "bt.Node", "Node:setPosition");
    tolua_Error err;
    if (!tolua_isnumber(L, 2, 0, &err) || !tolua_isnumber(L, 3, 0, &err)) {
        tolua_error(L, "#ferror in function 'setPosition'.", &err);
        return 0;
    }
    node->setPosition(static_cast<float>(tolua_tonumber(L, 2, 0)),
                      static_cast<float>(tolua_tonumber(L, 3, 0)));
    lua_settop(L, 1);
    return 1;
}
inline int Node_setContentSize(lua_State* L) {
    Node* node = self<Node>(L, "bt.Node", "Node:setContentSize");
    tolua_Error err;
    if (!tolua_isnumber(L, 2, 0, &err) || !tolua_isnumber(L, 3, 0, &err)) {
        tolua_error(L, "#ferror in function 'setContentSize'.", &err);
        return 0;
    }
    node->setContentSize(
        Size(static_cast<float>(tolua_tonumber(L, 2, 0)), static_cast<float>(tolua_tonumber(L, 3, 0))));
    lua_settop(L, 1);
    return 1;
}
inline int Node_getPositionX(lua_State* L) {
    lua_pushnumber(L, self<Node>(L, "bt.Node", "Node:getPositionX")->getPositionX());
    return 1;
}
inline int Node_addChild(lua_State* L) {
    Node* node = self<Node>(L, "bt.Node", "Node:addChild");
    tolua_Error err;
    if (!tolua_isusertype(L, 2, "bt.Node", 0, &err)) {
        tolua_error(L, "#ferror in function 'addChild'.", &err);
        return 0;
    }
    auto* child = static_cast<Node*>(tolua_tousertype(L, 2, nullptr));
    if (child) node->addChild(child);
    lua_settop(L, 1);
    return 1;
}
inline int Node_removeFromParent(lua_State* L) {
    self<Node>(L, "bt.Node", "Node:removeFromParent")->removeFromParent();
    return 0;
}
inline int Node_getChildrenCount(lua_State* L) {
    lua_pushinteger(
        L, static_cast<lua_Integer>(self<Node>(L, "bt.Node", "Node:getChildrenCount")->getChildrenCount()));
    return 1;
}
inline int Node_getParent(lua_State* L) {
    pushObject(L, self<Node>(L, "bt.Node", "Node:getParent")->getParent(), "bt.Node");
    return 1;
}
inline int Sprite_create(lua_State* L) {
    pushObject(L, Sprite::create(), "bt.Sprite");
    return 1;
}
inline int Layer_create(lua_State* L) {
    pushObject(L, Layer::create(), "bt.Layer");
    return 1;
}

// bt.CallFunc:create(fn): the script call-function action, its function bound under kind 2.
inline int CallFunc_create(lua_State* L) {
    luaL_checktype(L, 2, LUA_TFUNCTION);
    auto* action = LuaCallFunc::create([](void* self, Node* target) {
        ScriptObjectData data{self, target};
        ScriptEngineEvent event{kScriptEventCallFunction, &data};
        if (ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine()) {
            engine->sendScriptEvent(&event);
        }
    });
    int handler = toluafix_store_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(action, handler,
                                                           ScriptHandlerMgr::HandlerType::CallFuncRun);
    pushObject(L, action, "bt.CallFunc");
    return 1;
}
// Runs the action once on a target, as the action manager would.
inline int CallFunc_execute(lua_State* L) {
    auto* action = self<LuaCallFunc>(L, "bt.CallFunc", "CallFunc:execute");
    tolua_Error err;
    Node* target = tolua_isusertype(L, 2, "bt.Node", 0, &err)
                       ? static_cast<Node*>(tolua_tousertype(L, 2, nullptr))
                       : nullptr;
    action->setTarget(target);
    action->execute();
    action->setTarget(nullptr);
    lua_settop(L, 1);
    return 1;
}
inline int CallFunc_clone(lua_State* L) {
    pushObject(L, self<LuaCallFunc>(L, "bt.CallFunc", "CallFunc:clone")->clone(), "bt.CallFunc");
    return 1;
}

template <class T>
void recordType(const char* scriptType) {
    scriptTypeNameByTypeId[typeid(T).name()] = scriptType;
}

// Registers the classes in the table "bt" and their script type names. Call after the stack's init
// (which clears the type names).
inline int openTestBindings(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "bt.Ref");
    tolua_usertype(L, "bt.Node");
    tolua_usertype(L, "bt.Sprite");
    tolua_usertype(L, "bt.Layer");
    tolua_usertype(L, "bt.CallFunc");
    // Classes that events carry, with no methods here: pushing needs only their metatables.
    for (const char* type : {"bt.Event", "bt.EventCustom", "bt.Touch", "bt.MenuItem", "bt.TableView",
                             "bt.TableViewCell", "bts.Armature", "bts.Bone"}) {
        tolua_usertype(L, type);
    }
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "bt", 0);
    tolua_beginmodule(L, "bt");

    tolua_cclass(L, "Ref", "bt.Ref", "", nullptr);
    tolua_beginmodule(L, "Ref");
    tolua_function(L, "retain", Ref_retain);
    tolua_function(L, "release", Ref_release);
    tolua_function(L, "getReferenceCount", Ref_getReferenceCount);
    tolua_endmodule(L);

    tolua_cclass(L, "Node", "bt.Node", "bt.Ref", nullptr);
    tolua_beginmodule(L, "Node");
    tolua_function(L, "create", Node_create);
    tolua_function(L, "getTag", Node_getTag);
    tolua_function(L, "setTag", Node_setTag);
    tolua_function(L, "setPosition", Node_setPosition);
    tolua_function(L, "setContentSize", Node_setContentSize);
    tolua_function(L, "getPositionX", Node_getPositionX);
    tolua_function(L, "addChild", Node_addChild);
    tolua_function(L, "removeFromParent", Node_removeFromParent);
    tolua_function(L, "getChildrenCount", Node_getChildrenCount);
    tolua_function(L, "getParent", Node_getParent);
    tolua_endmodule(L);

    tolua_cclass(L, "Sprite", "bt.Sprite", "bt.Node", nullptr);
    tolua_beginmodule(L, "Sprite");
    tolua_function(L, "create", Sprite_create);
    tolua_endmodule(L);

    tolua_cclass(L, "Layer", "bt.Layer", "bt.Node", nullptr);
    tolua_beginmodule(L, "Layer");
    tolua_function(L, "create", Layer_create);
    tolua_endmodule(L);

    tolua_cclass(L, "CallFunc", "bt.CallFunc", "bt.Ref", nullptr);
    tolua_beginmodule(L, "CallFunc");
    tolua_function(L, "create", CallFunc_create);
    tolua_function(L, "execute", CallFunc_execute);
    tolua_function(L, "clone", CallFunc_clone);
    tolua_endmodule(L);

    tolua_endmodule(L);
    tolua_endmodule(L);

    recordType<Node>("bt.Node");
    recordType<Sprite>("bt.Sprite");
    recordType<Layer>("bt.Layer");
    recordType<LuaCallFunc>("bt.CallFunc");
    // As the stack's set-up does after the generated classes.
    toluafix_fix_class_writes(L);
    return 1;
}

}  // namespace script_test
}  // namespace bolt
