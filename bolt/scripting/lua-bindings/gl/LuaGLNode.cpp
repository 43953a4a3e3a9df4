/*
 * Gives scripts a scene node whose drawing is a Lua function. Drawing takes two steps: draw only
 * queues the node's custom command, and when the renderer runs it, onDraw looks up the handler in
 * ScriptHandlerMgr and calls it on the engine's Lua stack. The node itself keeps no handler, so
 * registering and unregistering only change the manager's entry for it. openGLNodeClass must have
 * declared the class before lua_bolt_open_glnode_draw_handler adds the two handler functions.
 */
#include "bolt/scripting/lua-bindings/gl/LuaGLNode.h"

#include <new>

#include "bolt/renderer/Renderer.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/gl/LuaOpenGL.h"
#include "bolt/scripting/lua-bindings/gl/LuaOpenGLDetail.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

using bolt::ScriptHandlerMgr;

void GLNode::draw(bolt::Renderer* renderer, const bolt::Mat4& transform, uint32_t flags) {
    _renderCommand.init(_globalZOrder);
    // The command runs after draw has returned, so the transform and flags are captured by value;
    // a reference to the caller's matrix could be stale by then. The node is captured as a plain
    // pointer and the queue gets the address of its member, so the node must outlive the queued
    // command.
    _renderCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    renderer->queueCommand(&_renderCommand);
}

void GLNode::onDraw(const bolt::Mat4& transform, uint32_t flags) {
    const int handler =
        ScriptHandlerMgr::getInstance()->findObjectHandler(this, ScriptHandlerMgr::HandlerType::GLNodeDraw);
    // 0 means that no handler is registered; the node then draws nothing.
    if (handler == 0) return;
    bolt::LuaEngine* engine = bolt::LuaEngine::peekInstance();
    if (engine == nullptr) return;
    bolt::LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    // A scene drawn from inside a script call (director:drawScene()) keeps that call's values.
    bolt::LuaStackFrame frame(L);
    // The handler's first argument: m[0] goes to key 1 and m[15] to key 16, so the last matrix
    // column is found at keys 13 to 16.
    lua_newtable(L);
    for (int i = 0; i < 16; ++i) {
        lua_pushnumber(L, i + 1);
        stack->pushFloat(transform.m[i]);
        lua_rawset(L, -3);
    }
    stack->pushInteger(static_cast<int>(flags));
    // The 2 counts the values pushed above, the table and then the flags; it must change along
    // with them.
    stack->callHandler(handler, 2);
}

namespace bolt::lua_opengl {
namespace {

// Runs only for userdata that tolua++ owns (none of the pushes here hand it ownership).
int collectGLNode(lua_State* L) {
    delete lua_binding::receiver<GLNode>(L, "bt.GLNode");
    return 0;
}

int GLNode_create(lua_State* L) {
    tolua_Error err;
    // The first argument is the class table itself, as in bt.GLNode:create(), and nothing may
    // follow it.
    if (!tolua_isusertable(L, 1, "bt.GLNode", 0, &err) || !tolua_isnoobj(L, 2, &err))
        return lua_binding::raiseArgumentError(L, "create", &err);
    auto* node = new (std::nothrow) GLNode();
    if (node == nullptr) return 0;
    // The autorelease pool takes over the creation reference, so a script has to add the node to a
    // parent or retain it to keep it beyond the pool's next clearing.
    node->autorelease();
    toluafix_push_object(L, static_cast<int>(node->_ID), &node->_luaID, node, "bt.GLNode");
    return 1;
}

int GLNode_setShaderProgram(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "bt.GLNode", 0, &err) || !tolua_isusertype(L, 2, "bt.GLProgram", 0, &err) ||
        !tolua_isnoobj(L, 3, &err))
        return lua_binding::raiseArgumentError(L, "setShaderProgram", &err);
    auto* node = lua_binding::receiver<GLNode>(L, "bt.GLNode");
    // nil passes tolua++'s type test above, so the receiver can still be null here.
    if (node == nullptr) return lua_binding::raiseInvalidSelf(L, "setShaderProgram");
    node->setGLProgram(static_cast<GLProgram*>(tolua_tousertype(L, 2, nullptr)));
    return 0;
}

int GLNode_registerScriptDrawHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "bt.GLNode", 0, &err) ||
        !toluafix_check_function(L, 2, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 3, &err))
        return lua_binding::raiseArgumentError(L, "registerScriptDrawHandler", &err);
    auto* node = lua_binding::receiver<GLNode>(L, "bt.GLNode");
    // Without a node the stored function would never be released.
    if (node == nullptr) return lua_binding::raiseInvalidSelf(L, "registerScriptDrawHandler");
    // The id returned here stands for the Lua function; onDraw gets the same id back from the
    // manager.
    const int handler = toluafix_store_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(node, handler,
                                                           ScriptHandlerMgr::HandlerType::GLNodeDraw);
    return 0;
}

int GLNode_unregisterScriptDrawHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "bt.GLNode", 0, &err) || !tolua_isnoobj(L, 2, &err))
        return lua_binding::raiseArgumentError(L, "unregisterScriptDrawHandler", &err);
    auto* node = lua_binding::receiver<GLNode>(L, "bt.GLNode");
    if (node == nullptr) return lua_binding::raiseInvalidSelf(L, "unregisterScriptDrawHandler");
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(node, ScriptHandlerMgr::HandlerType::GLNodeDraw);
    return 0;
}

}  // namespace

void openGLNodeClass(lua_State* L) {
    toluafix_cclass(L, "GLNode", "bt.GLNode", "bt.Node", collectGLNode);
    static const luaL_Reg functions[] = {
        {"create", GLNode_create},
        {"setShaderProgram", GLNode_setShaderProgram},
    };
    lua_binding::installClassFunctions(L, "bt.GLNode", functions);
    // Pushes of a GL node from anywhere (a parent's children, say) give it its own type.
    registerScriptTypeName<GLNode>("GLNode", "bt.GLNode");
}

}  // namespace bolt::lua_opengl

int lua_bolt_open_glnode_draw_handler(lua_State* L) {
    if (L == nullptr) return 0;
    static const luaL_Reg functions[] = {
        {"registerScriptDrawHandler", bolt::lua_opengl::GLNode_registerScriptDrawHandler},
        {"unregisterScriptDrawHandler", bolt::lua_opengl::GLNode_unregisterScriptDrawHandler},
    };
    bolt::lua_binding::installClassFunctions(L, "bt.GLNode", functions);
    return 1;
}
