// The vector-drawing node's point-array functions. Each is quiet: a wrong number of arguments, a
// count of 0, an entry that is not a point or a colour that does not convert draws nothing and
// raises nothing. The points live for the call only; the node copies them.

#include "bolt/scripting/lua-bindings/extension/LuaNVGDrawNodeManual.h"

#include <vector>

#include "bolt/extra_libs/src/extensions/nvg/NVGDrawNode.h"
#include "bolt/scripting/lua-bindings/core/LuaCoreManualDetail.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaExceptionGuard.h"

namespace bolt {
namespace core_manual {
// Named rather than anonymous: the unity build puts several binding files into one unit.
namespace nvg_draw_node {

using extension::NVGDrawNode;

constexpr const char* kScriptType = "bt.NVGDrawNode";

// The count as drawPoints and drawPolygon read it: 0 when it does not convert.
unsigned int unsignedCount(lua_State* L, int index, const char* scriptName) {
    unsigned int count = 0;
    if (!luaval_to_UInt(L, index, &count, scriptName)) return 0;
    return count;
}

// The count as drawSolidPolygon and setPoints read it: any number, truncated; 0 for what is not a
// number or lies beyond the int range.
unsigned int truncatedCount(lua_State* L, int index) {
    int count = 0;
    if (!lua_isnumber(L, index) || !toIntChecked(lua_tonumber(L, index), &count) || count < 0) return 0;
    return static_cast<unsigned int>(count);
}

// The node and the points of a call with `arguments` arguments after the node, or null when the
// call draws nothing.
NVGDrawNode* nodeAndPoints(lua_State* L, int arguments, unsigned int count, std::vector<Vec2>* points) {
    if (argumentCount(L) != arguments || count == 0) return nullptr;
    NVGDrawNode* node = receiver<NVGDrawNode>(L, kScriptType);
    if (!node || !luaval_to_Vec2Prefix(L, 2, count, points)) return nullptr;
    return node;
}

// drawPoints and drawSolidPolygon: (points, count, colour); they differ in how they read the count.
template <class Count, void (NVGDrawNode::*draw)(const Vec2*, Count, const Color4F&)>
int drawPointsWithColour(lua_State* L, unsigned int count, const char* scriptName) {
    return luaCatchException(L, [&] {
        std::vector<Vec2> points;
        NVGDrawNode* node = nodeAndPoints(L, 3, count, &points);
        Color4F colour;
        if (!node || !luaval_to_Color4F(L, 4, &colour, scriptName)) return 0;
        (node->*draw)(points.data(), static_cast<Count>(count), colour);
        return 0;
    });
}

int drawPoints(lua_State* L) {
    if (argumentCount(L) != 3) return 0;
    return drawPointsWithColour<unsigned int, &NVGDrawNode::drawPoints>(
        L, unsignedCount(L, 3, "bt.NVGDrawNode:drawPoints"), "bt.NVGDrawNode:drawPoints");
}

int drawPolygon(lua_State* L) {
    if (argumentCount(L) != 4) return 0;
    const unsigned int count = unsignedCount(L, 3, "bt.NVGDrawNode:drawPolygon");
    return luaCatchException(L, [&] {
        std::vector<Vec2> points;
        NVGDrawNode* node = nodeAndPoints(L, 4, count, &points);
        bool closed = false;
        Color4F colour;
        if (!node || !luaval_to_Bool(L, 4, &closed, "bt.NVGDrawNode:drawPolygon") ||
            !luaval_to_Color4F(L, 5, &colour, "bt.NVGDrawNode:drawPolygon")) {
            return 0;
        }
        node->drawPolygon(points.data(), count, closed, colour);
        return 0;
    });
}

int drawSolidPolygon(lua_State* L) {
    if (argumentCount(L) != 3) return 0;
    return drawPointsWithColour<int, &NVGDrawNode::drawSolidPolygon>(L, truncatedCount(L, 3),
                                                                      "bt.NVGDrawNode:drawSolidPolygon");
}

int setPoints(lua_State* L) {
    if (argumentCount(L) != 2) return 0;
    const unsigned int count = truncatedCount(L, 3);
    return luaCatchException(L, [&] {
        std::vector<Vec2> points;
        NVGDrawNode* node = nodeAndPoints(L, 2, count, &points);
        if (!node) return 0;
        node->setPoints(points.data(), count);
        return 0;
    });
}

}  // namespace nvg_draw_node
}  // namespace core_manual
}  // namespace bolt

int registerNVGDrawNodeManualLua(lua_State* L) {
    if (L == nullptr) return 0;
    using namespace bolt::core_manual::nvg_draw_node;
    static const luaL_Reg functions[] = {{"drawPoints", drawPoints},
                                         {"drawPolygon", drawPolygon},
                                         {"drawSolidPolygon", drawSolidPolygon},
                                         {"setPoints", setPoints}};
    bolt::core_manual::setClassFunctions(L, kScriptType, functions);
    return 0;
}
