/*
 * Puts the touch functions of script nodes, plus a bounding box query, between Lua and the touch
 * record kept for a node. A touch call resolves its receiver, looks the record up through the node
 * manager and then reads or changes it. Setters may ask for a record to be made, while getters
 * only look, so asking about a node leaves no record behind. The opener fills the "bt" module
 * first and the node class table afterwards.
 */
#include "bolt/scripting/lua-bindings/touch/LuaNodeTouchApi.h"

#include <cmath>
#include <cstdint>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "bolt/scene/nodes/EngineUtils.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/touch/LuaEventNode.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"

namespace bolt {
namespace node_touch_api_detail {

// The receiver. Only a node object is taken: any other userdata would be read as a node. A node
// that died (its userdata emptied) or a wrong receiver gives null, and the functions then act as
// for a node without a touch record; none of them raises a script error.
Node* receiver(lua_State* L) {
    return lua_binding::receiver<Node>(L, "bt.Node");
}

// With create false the manager is only peeked at, so a lookup doesn't bring one into being.
// Callers must expect null: it comes back for a dead receiver, for a missing manager and for a
// node without a record.
LuaEventNode* findRecord(Node* node, bool create) {
    if (!node) return nullptr;
    LuaNodeManager* manager = create ? LuaNodeManager::getInstance() : LuaNodeManager::peekInstance();
    return manager ? manager->findEventNode(node, create) : nullptr;
}

bool flagArgument(lua_State* L) {
    return tolua_toboolean(L, 2, 0) != 0;
}

// The argument arrives as a double, and casting NaN or an out-of-range value to an integer is
// undefined in C++, so those cases are settled before the cast. NaN becomes 0, 3000000000 becomes
// 2147483647, and 1.9 is cut to 1.
int32_t modeArgument(lua_State* L) {
    const double mode = tolua_tonumber(L, 2, 0);
    if (std::isnan(mode)) return 0;
    if (mode >= 2147483647.0) return INT32_MAX;
    if (mode <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(mode);
}

int isTouchEnabled(lua_State* L) {
    LuaEventNode* record = findRecord(receiver(L), false);
    lua_pushboolean(L, record && record->isTouchEnabled());
    return 1;
}

// The flag is read first because it also decides whether a record may be made: disabling touch on
// a node that has no record does nothing.
int setTouchEnabled(lua_State* L) {
    const bool enabled = flagArgument(L);
    if (LuaEventNode* record = findRecord(receiver(L), enabled)) record->setTouchEnabled(enabled);
    return 0;
}

int isTouchSwallowEnabled(lua_State* L) {
    LuaEventNode* record = findRecord(receiver(L), false);
    lua_pushboolean(L, record && record->isTouchSwallowEnabled());
    return 1;
}

int setTouchSwallowEnabled(lua_State* L) {
    if (LuaEventNode* record = findRecord(receiver(L), true)) record->setTouchSwallowEnabled(flagArgument(L));
    return 0;
}

int isTouchCaptureEnabled(lua_State* L) {
    LuaEventNode* record = findRecord(receiver(L), false);
    lua_pushboolean(L, record && record->isTouchCaptureEnabled());
    return 1;
}

int setTouchCaptureEnabled(lua_State* L) {
    if (LuaEventNode* record = findRecord(receiver(L), true)) record->setTouchCaptureEnabled(flagArgument(L));
    return 0;
}

int setTouchMode(lua_State* L) {
    if (LuaEventNode* record = findRecord(receiver(L), true)) record->setTouchMode(modeArgument(L));
    return 0;
}

int getTouchMode(lua_State* L) {
    LuaEventNode* record = findRecord(receiver(L), false);
    lua_pushinteger(L, record ? record->getTouchMode() : LuaEventNode::kModeOneByOne);
    return 1;
}

int removeTouchEvent(lua_State* L) {
    LuaEventNode* record = findRecord(receiver(L), false);
    if (!record) return 0;
    // The registry's reference may be the last one.
    record->retain();
    record->setTouchEnabled(false);
    record->detachNode();
    if (LuaNodeManager* manager = LuaNodeManager::peekInstance()) manager->removeEventNode(record);
    record->release();
    return 0;
}

// Works from the node alone, without a record. With extra arguments or a dead receiver the script
// gets no value at all.
int getCascadeBoundingBox(lua_State* L) {
    if (lua_gettop(L) != 1) return 0;
    Node* node = receiver(L);
    if (!node) return 0;
    Rect_to_luaval(L, utils::getCascadeBoundingBox(node));
    return 1;
}

}  // namespace node_touch_api_detail
}  // namespace bolt

int lua_bolt_open_node_touch_api(lua_State* L) {
    using namespace bolt::node_touch_api_detail;
    if (L == nullptr) return 0;

    // Each beginmodule leaves a table on the Lua stack that its endmodule pops, so the calls must
    // stay paired and nested.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "bt", 0);
    tolua_beginmodule(L, "bt");
    // A module function: it has no receiver to hold.
    tolua_function(L, "LuaLoadChunksFromZIP", bolt::LuaStack::loadChunksFromZip);
    tolua_endmodule(L);
    tolua_endmodule(L);

    static const luaL_Reg nodeFunctions[] = {
        {"isTouchEnabled", isTouchEnabled},
        {"setTouchEnabled", setTouchEnabled},
        {"isTouchSwallowEnabled", isTouchSwallowEnabled},
        {"setTouchSwallowEnabled", setTouchSwallowEnabled},
        {"isTouchCaptureEnabled", isTouchCaptureEnabled},
        {"setTouchCaptureEnabled", setTouchCaptureEnabled},
        {"setTouchMode", setTouchMode},
        {"getTouchMode", getTouchMode},
        {"removeTouchEvent", removeTouchEvent},
        {"getCascadeBoundingBox", getCascadeBoundingBox},
    };
    bolt::lua_binding::installClassFunctions(L, "bt.Node", nodeFunctions);
    return 0;
}
