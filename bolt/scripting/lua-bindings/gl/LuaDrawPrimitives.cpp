// The table "bt.DrawPrimitives": immediate drawing for scripts, meant for a GL node's draw
// handler. Points are {x, y} tables and colours {r, g, b, a} tables of floats.

#include <memory>

#include "bolt/scene/actions/CardinalSpline.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaExceptionGuard.h"
#include "bolt/scripting/lua-bindings/gl/LuaOpenGLDetail.h"
#include "bolt/text-and-drawing/drawing/DrawPrimitives.h"

namespace bolt::lua_opengl {
namespace {

namespace dp = DrawPrimitives;

// The first `count` elements of the table at index 1 as points, in an interpreter-owned buffer
// left on the stack. An element that is not a table raises the label's argument error; null when
// an element does not convert (nothing is drawn then).
Vec2* pointsArgument(lua_State* L, uint32_t count, const char* label) {
    // The product is formed in 64 bits, so a huge count does not wrap to a small buffer. A script
    // count of -1 arrives here as 4294967295, goes past scratch's limit and ends in a script error
    // before an element is read.
    auto* points = static_cast<Vec2*>(scratch(L, int64_t(count) * int64_t(sizeof(Vec2)), label));
    for (uint32_t k = 0; k < count; ++k) {
        // Script tables count from 1 and the buffer from 0: k = 0 reads element 1 into points[0].
        lua_pushinteger(L, static_cast<lua_Integer>(k) + 1);
        // A failed read gives null, so the caller draws nothing; an error the reader kept is
        // raised by the dispatcher once the body has returned.
        if (!lua_binding::readTableField(L, 1)) return nullptr;
        if (!lua_istable(L, -1)) {
            // With array set, tolua++ words the error as argument 1 being an array of the wrong
            // type, which fits a bad element better than a bad argument.
            tolua_Error err{};
            err.index = 1;
            err.array = 1;
            err.type = "table";
            lua_binding::raiseArgumentError(L, label, &err);
            return nullptr;
        }
        // The element is popped whether or not it converted, so the stack stays level from round
        // to round. The buffer below it stays on the stack, which keeps the interpreter from
        // collecting it while the caller draws from it.
        const bool converted = luaval_to_Vec2(L, lua_gettop(L), &points[k], label);
        lua_pop(L, 1);
        if (!converted) return nullptr;
    }
    return points;
}

// Clears the flag on failure but never sets it, so one flag can serve several calls in a row: a
// good origin followed by a bad destination leaves it false. The caller must start it at true.
Vec2 point(lua_State* L, int index, bool* ok) {
    Vec2 value;
    if (!luaval_to_Vec2(L, index, &value)) *ok = false;
    return value;
}

int drawPoint(lua_State* L) {
    bool ok = true;
    const Vec2 p = point(L, 1, &ok);
    if (ok) dp::drawPoint(p);
    return 0;
}

int drawPoints(lua_State* L) {
    // The count is truncated, so 2.9 draws two points. Elements beyond the count are not looked
    // at.
    const uint32_t count = argU(L, 2);
    if (count == 0) return 0;
    const Vec2* points = pointsArgument(L, count, "drawPoints");
    if (points != nullptr) dp::drawPoints(points, count);
    return 0;
}

int drawLine(lua_State* L) {
    bool ok = true;
    const Vec2 origin = point(L, 1, &ok);
    const Vec2 destination = point(L, 2, &ok);
    if (ok) dp::drawLine(origin, destination);
    return 0;
}

int drawRect(lua_State* L) {
    bool ok = true;
    const Vec2 origin = point(L, 1, &ok);
    const Vec2 destination = point(L, 2, &ok);
    if (ok) dp::drawRect(origin, destination);
    return 0;
}

int drawSolidRect(lua_State* L) {
    bool ok = true;
    const Vec2 origin = point(L, 1, &ok);
    const Vec2 destination = point(L, 2, &ok);
    Color4F colour;
    // The colour is converted only when both corners were, and a colour that does not convert also
    // draws nothing.
    if (ok && luaval_to_Color4F(L, 3, &colour)) dp::drawSolidRect(origin, destination, colour);
    return 0;
}

int drawPoly(lua_State* L) {
    const uint32_t count = argU(L, 2);
    if (count == 0) return 0;
    // The label is the one in this function's table entry, so errors found here and by the
    // dispatcher name the same function.
    const Vec2* points = pointsArgument(L, count, "btDrawPoly");
    if (points != nullptr) dp::drawPoly(points, count, argB(L, 3));
    return 0;
}

int drawSolidPoly(lua_State* L) {
    const uint32_t count = argU(L, 2);
    if (count == 0) return 0;
    const Vec2* points = pointsArgument(L, count, "drawSolidPoly");
    Color4F colour;
    if (points != nullptr && luaval_to_Color4F(L, 3, &colour)) dp::drawSolidPoly(points, count, colour);
    return 0;
}

// Goes by the number of arguments passed, not by their values. drawCircle with five arguments gets
// 1 for both scales; with six, the sixth is the first scale and the second stays 1.
float optionalScale(lua_State* L, int index) {
    return lua_gettop(L) >= index ? argF(L, index) : 1.0f;
}

int drawCircle(lua_State* L) {
    bool ok = true;
    const Vec2 centre = point(L, 1, &ok);
    if (ok) {
        dp::drawCircle(centre, argF(L, 2), argF(L, 3), argU(L, 4), argB(L, 5), optionalScale(L, 6),
                       optionalScale(L, 7));
    }
    return 0;
}

int drawSolidCircle(lua_State* L) {
    bool ok = true;
    const Vec2 centre = point(L, 1, &ok);
    if (ok) {
        dp::drawSolidCircle(centre, argF(L, 2), argF(L, 3), argU(L, 4), optionalScale(L, 5),
                            optionalScale(L, 6));
    }
    return 0;
}

int drawQuadBezier(lua_State* L) {
    bool ok = true;
    const Vec2 origin = point(L, 1, &ok);
    const Vec2 control = point(L, 2, &ok);
    const Vec2 destination = point(L, 3, &ok);
    if (ok) dp::drawQuadBezier(origin, control, destination, argU(L, 4));
    return 0;
}

int drawCubicBezier(lua_State* L) {
    bool ok = true;
    const Vec2 origin = point(L, 1, &ok);
    const Vec2 control1 = point(L, 2, &ok);
    const Vec2 control2 = point(L, 3, &ok);
    const Vec2 destination = point(L, 4, &ok);
    if (ok) dp::drawCubicBezier(origin, control1, control2, destination, argU(L, 5));
    return 0;
}

// The spline functions: the whole table as a point array. Nothing is drawn when an element does
// not convert.
template <class Draw>
int drawSpline(lua_State* L, Draw&& draw) {
    // On success the conversion hands over an array that this function must free with delete[].
    Vec2* points = nullptr;
    int count = 0;
    if (!luaval_to_Vec2Array(L, 1, &points, &count)) return 0;
    return luaCatchException(L, [&] {
        // Ownership is taken first thing inside the guarded lambda, so the early return below and
        // an exception from appending or drawing both free the buffer.
        std::unique_ptr<Vec2[]> owned(points);
        PointArray* array = PointArray::create();
        if (array == nullptr) return 0;
        for (int k = 0; k < count; ++k) array->appendPoint(owned[k]);
        // Every point has been appended by now, so the buffer need not live through the drawing.
        owned.reset();
        draw(array);
        return 0;
    });
}

int drawCatmullRom(lua_State* L) {
    const uint32_t segments = argU(L, 2);
    return drawSpline(L, [segments](PointArray* array) { dp::drawCatmullRom(array, segments); });
}

int drawCardinalSpline(lua_State* L) {
    const float tension = argF(L, 2);
    const uint32_t segments = argU(L, 3);
    return drawSpline(
        L, [tension, segments](PointArray* array) { dp::drawCardinalSpline(array, tension, segments); });
}

int drawColor4B(lua_State* L) {
    // Each channel keeps the low 8 bits of the truncated number: 255 stays 255, 300 becomes 44 and
    // -1 becomes 255.
    dp::drawColor4B(static_cast<GLubyte>(argI(L, 1)), static_cast<GLubyte>(argI(L, 2)),
                    static_cast<GLubyte>(argI(L, 3)), static_cast<GLubyte>(argI(L, 4)));
    return 0;
}

int drawColor4F(lua_State* L) {
    dp::drawColor4F(argF(L, 1), argF(L, 2), argF(L, 3), argF(L, 4));
    return 0;
}

int setPointSize(lua_State* L) {
    dp::setPointSize(argF(L, 1));
    return 0;
}

// The letters must match the indexes the bodies read, since the bodies do not test the argument
// types again. "tffub|ff" is a table, two floats, a count and a boolean, then two floats that may
// be left out. The array is static because the closures keep the addresses of its entries.
const ScriptFunction kDrawPrimitives[] = {
    {"drawPoint", "drawPoint", "t", drawPoint},
    {"drawPoints", "drawPoints", "tu", drawPoints},
    {"drawLine", "drawLine", "tt", drawLine},
    {"drawRect", "drawRect", "tt", drawRect},
    {"drawSolidRect", "drawSolidRect", "ttt", drawSolidRect},
    {"drawPoly", "btDrawPoly", "tub", drawPoly},
    {"drawSolidPoly", "drawSolidPoly", "tut", drawSolidPoly},
    {"drawCircle", "drawCircle", "tffub|ff", drawCircle},
    {"drawSolidCircle", "drawSolidCircle", "tffu|ff", drawSolidCircle},
    {"drawQuadBezier", "drawQuadBezier", "tttu", drawQuadBezier},
    {"drawCubicBezier", "drawCubicBezier", "ttttu", drawCubicBezier},
    {"drawCatmullRom", "drawCatmullRom", "tu", drawCatmullRom},
    {"drawCardinalSpline", "drawCardinalSpline", "tfu", drawCardinalSpline},
    {"drawColor4B", "drawColor4B", "iiii", drawColor4B},
    {"drawColor4F", "drawColor4F", "ffff", drawColor4F},
    {"setPointSize", "setPointSize", "f", setPointSize},
};

}  // namespace

// Must run with the table "bt" on top of the stack: the module is created inside that table,
// becomes the top while it is filled, and is popped again at the end.
void openDrawPrimitivesModule(lua_State* L) {
    tolua_module(L, "DrawPrimitives", 0);
    tolua_beginmodule(L, "DrawPrimitives");
    setFunctions(L, kDrawPrimitives);
    tolua_endmodule(L);
}

}  // namespace bolt::lua_opengl
