// The drawing script functions: draw-node shapes from tables of points, blend functions from two
// numbers, GL program uniforms and vertex attributes from tables, texture sampling, asynchronous
// texture loads with a script callback, the sprites of a batch node and the two label
// constructors.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "bolt/effects/particles/ParticleBatchNode.h"
#include "bolt/effects/particles/ParticleSystem.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/actions/CardinalSpline.h"
#include "bolt/scene/layers/LayerColor.h"
#include "bolt/scene/sprites/AtlasNode.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteBatchNode.h"
#include "bolt/scripting/lua-bindings/auto/lua_bolt_core_auto.hpp"
#include "bolt/scripting/lua-bindings/core/LuaCoreManualDetail.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaExceptionGuard.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/text-and-drawing/drawing/DrawNode.h"
#include "bolt/text-and-drawing/effects/MotionStreak.h"
#include "bolt/text-and-drawing/effects/RenderTexture.h"

namespace bolt {
namespace core_manual {
// Named rather than anonymous: the unity build puts several binding files into one unit.
namespace drawing {

// Returns the receiver so that calls chain.
int returnSelf(lua_State* L) {
    // Dropping everything above index 1 leaves only the object, whatever the arguments or
    // conversions have left on the stack, so the single result is the receiver itself. It must run
    // after the last read of an argument.
    lua_settop(L, 1);
    return 1;
}

// ---- draw node ----

// The count argument of drawSolidPoly, drawPoly and drawPoints (0 when it does not convert).
unsigned int countArgument(lua_State* L, int index, const char* scriptName) {
    // 0 stands for both a real zero and an argument that did not convert. The callers refuse
    // either one with the count error, so they need no separate failure flag.
    unsigned int count = 0;
    if (!luaval_to_UInt(L, index, &count, scriptName)) return 0;
    return count;
}

// The arguments sit at stack index 2 (points), 3 (count), 4 (fill), 5 (border width) and 6 (border
// colour). A bad count raises a script error, while points or colours that do not convert end the
// call with nothing drawn and nothing returned.
int DrawNode_drawPolygon(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 5) return countError(L, kCountError, "bt.DrawNode:drawPolygon", argc, 5);
    DrawNode* node = receiver<DrawNode>(L, "bt.DrawNode");
    if (!node) return invalidArguments(L, "lua_bolt_DrawNode_drawPolygon");
    // A count that is not a positive number draws nothing and is refused like 0.
    int count = 0;
    // The count is truncated toward zero, so 3.9 draws 3 points and 0.5 becomes 0 and is refused.
    // The error has to be raised here, before the vector exists, because the jump out of a script
    // error would skip its destructor.
    if (!toIntChecked(tolua_tonumber(L, 3, 0), &count) || count <= 0)
        return countError(L, kCountError, "bt.DrawNode:drawPolygon", argc, 5);
    return luaCatchException(L, [&] {
        std::vector<Vec2> points;
        // The count is known to be positive by now, so the cast to unsigned keeps its value.
        if (!luaval_to_Vec2Prefix(L, 2, static_cast<unsigned int>(count), &points)) return 0;
        Color4F fill;
        if (!luaval_to_Color4F(L, 4, &fill, "bt.DrawNode:drawPolygon")) return 0;
        const auto borderWidth = static_cast<float>(tolua_tonumber(L, 5, 0));
        Color4F border;
        if (!luaval_to_Color4F(L, 6, &border, "bt.DrawNode:drawPolygon")) return 0;
        // The draw call is given count and not points.size(), so a true result of the prefix
        // reader has to mean that count points are there to read.
        node->drawPolygon(points.data(), count, fill, borderWidth, border);
        return 0;
    });
}

// drawSolidPoly and drawPoints: (points, count, colour).
template <void (DrawNode::*draw)(const Vec2*, int, const Color4F&)>
int drawPointsAndColour(lua_State* L, const char* scriptName, const char* nativeName) {
    // The draw method is a template argument and the two names only feed the error texts, so a
    // wrapper supplies nothing but its method and its strings. The stack holds the points at 2,
    // the count at 3 and the colour at 4.
    const int argc = argumentCount(L);
    if (argc != 3) return countError(L, kCountErrorSpaced, scriptName, argc, 3);
    DrawNode* node = receiver<DrawNode>(L, "bt.DrawNode");
    if (!node) return invalidArguments(L, nativeName);
    const unsigned int count = countArgument(L, 3, scriptName);
    // This covers a literal 0 as well as a count that did not convert. Like the other errors it is
    // raised before the vector is built.
    if (count == 0) return countError(L, kCountErrorSpaced, scriptName, argc, 3);
    return luaCatchException(L, [&] {
        std::vector<Vec2> points;
        if (!luaval_to_Vec2Prefix(L, 2, count, &points)) return 0;
        Color4F colour;
        if (!luaval_to_Color4F(L, 4, &colour, scriptName)) return 0;
        (node->*draw)(points.data(), static_cast<int>(count), colour);
        return 0;
    });
}

// A script function must have the plain lua_CFunction signature, so this wrapper fixes the
// template's method and names and forwards the state.
int DrawNode_drawSolidPoly(lua_State* L) {
    return drawPointsAndColour<&DrawNode::drawSolidPoly>(L, "bt.DrawNode:drawSolidPoly",
                                                         "lua_bolt_DrawNode_drawSolidPoly");
}

int DrawNode_drawPoints(lua_State* L) {
    return drawPointsAndColour<&DrawNode::drawPoints>(L, "bt.DrawNode:drawPoints",
                                                      "lua_bolt_DrawNode_drawPoints");
}

// The closed flag at index 4 pushes the colour to index 5, which is why this function does not
// share the points-and-colour template. Everything is converted before the draw call, so a bad
// flag or colour leaves the node as it was.
int DrawNode_drawPoly(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 4) return countError(L, kCountErrorSpaced, "bt.DrawNode:drawPoly", argc, 4);
    DrawNode* node = receiver<DrawNode>(L, "bt.DrawNode");
    if (!node) return invalidArguments(L, "lua_bolt_DrawNode_drawPoly");
    const unsigned int count = countArgument(L, 3, "bt.DrawNode:drawPoly");
    if (count == 0) return countError(L, kCountErrorSpaced, "bt.DrawNode:drawPoly", argc, 4);
    return luaCatchException(L, [&] {
        std::vector<Vec2> points;
        if (!luaval_to_Vec2Prefix(L, 2, count, &points)) return 0;
        bool closed = false;
        if (!luaval_to_Bool(L, 4, &closed, "bt.DrawNode:drawPoly")) return 0;
        Color4F colour;
        if (!luaval_to_Color4F(L, 5, &colour, "bt.DrawNode:drawPoly")) return 0;
        node->drawPoly(points.data(), static_cast<int>(count), closed, colour);
        return 0;
    });
}

// The point list of a spline draw as a new point array; null when it does not convert.
PointArray* pointArrayArgument(lua_State* L, int index, const char* scriptName) {
    // The converter hands back a raw array through the pointer, and the point array is then filled
    // from it one point at a time. The raw array is only a stepping stone and does not outlive
    // this function.
    Vec2* points = nullptr;
    int count = 0;
    if (!luaval_to_Vec2Array(L, index, &points, &count, scriptName)) return nullptr;
    // Ownership is taken straight after the conversion, so the array is freed on both returns
    // below and also if appending throws. The deleter is delete[], so the converter has to
    // allocate with new[].
    std::unique_ptr<Vec2[]> owned(points);
    PointArray* array = PointArray::create();
    if (!array) return nullptr;
    for (int i = 0; i < count; ++i) array->appendPoint(owned[i]);
    return array;
}

// Segment counts the draw node takes as an int.
bool segmentsArgument(lua_State* L, int index, const char* scriptName, int* segments) {
    // The value is read as unsigned and then limited to 0x7fffffff, which is 2147483647, the
    // largest int. 2147483648 would fit the unsigned value but not the int, so it is refused. On
    // failure *segments is left alone, and 0 is accepted.
    unsigned int value = 0;
    if (!luaval_to_UInt(L, index, &value, scriptName) || value > 0x7fffffffu) return false;
    *segments = static_cast<int>(value);
    return true;
}

// The arguments are the points at 2, the tension at 3, the segments at 4 and the colour at 5. Only
// a wrong count or a bad receiver raises here; an argument that does not convert makes the call
// return without drawing.
int DrawNode_drawCardinalSpline(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 4) return countError(L, kCountErrorSpaced, "bt.DrawNode:drawCardinalSpline", argc, 4);
    DrawNode* node = receiver<DrawNode>(L, "bt.DrawNode");
    if (!node) return invalidArguments(L, "lua_bolt_DrawNode_drawCardinalSpline");
    return luaCatchException(L, [&] {
        const char* name = "bt.DrawNode:drawCardinalSpline";
        PointArray* points = pointArrayArgument(L, 2, name);
        if (!points) return 0;
        double tension = 0;
        int segments = 0;
        Color4F colour;
        // The conversions are chained with ||, so the first failure stops the rest and the node is
        // not touched with a half-read set of values.
        if (!luaval_to_Double(L, 3, &tension, name) || !segmentsArgument(L, 4, name, &segments) ||
            !luaval_to_Color4F(L, 5, &colour, name))
            return 0;
        node->drawCardinalSpline(points, static_cast<float>(tension), segments, colour);
        return 0;
    });
}

// This form takes no tension, so the segments move up to index 3 and the colour to index 4
// compared with the cardinal spline.
int DrawNode_drawCatmullRom(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 3) return countError(L, kCountErrorSpaced, "bt.DrawNode:drawCatmullRom", argc, 3);
    DrawNode* node = receiver<DrawNode>(L, "bt.DrawNode");
    if (!node) return invalidArguments(L, "lua_bolt_DrawNode_drawCatmullRom");
    return luaCatchException(L, [&] {
        const char* name = "bt.DrawNode:drawCatmullRom";
        PointArray* points = pointArrayArgument(L, 2, name);
        if (!points) return 0;
        int segments = 0;
        Color4F colour;
        if (!segmentsArgument(L, 3, name, &segments) || !luaval_to_Color4F(L, 4, &colour, name)) return 0;
        node->drawCatmullRom(points, segments, colour);
        return 0;
    });
}

// ---- blend functions ----

// obj:setBlendFunc(src, dst) with two numbers; every other form goes to the generated function,
// which takes one {src, dst} table.
template <class T, lua_CFunction generated>
int setBlendFunc(lua_State* L, const char* scriptType, const char* contextName, const char* nativeName) {
    // This test comes before the receiver check, so the generated function gets the stack
    // untouched and does its own checks and raises its own errors. A call with one table has a
    // count of 1 and goes there; so does a call with three arguments.
    if (argumentCount(L) != 2) return generated(L);
    T* object = receiver<T>(L, scriptType);
    if (!object) return invalidArguments(L, nativeName);
    int src = 0;
    int dst = 0;
    // Both factors must convert before the object is changed, so there is never a new source
    // factor beside an old destination factor.
    if (!luaval_to_Int(L, 2, &src, contextName) || !luaval_to_Int(L, 3, &dst, contextName)) return 0;
    // The factors are GL enum values read as signed ints and stored as unsigned. For example
    // setBlendFunc(770, 771), which is GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA, stores {770, 771}.
    object->setBlendFunc(BlendFunc{static_cast<uint32_t>(src), static_cast<uint32_t>(dst)});
    return 0;
}

// The class, the generated function and the script type must all belong together: the receiver is
// cast to the class on the strength of the script type, and the generated function takes over the
// same call when it does not have two arguments.
int DrawNode_setBlendFunc(lua_State* L) {
    return setBlendFunc<DrawNode, lua_bolt_DrawNode_setBlendFunc>(
        L, "bt.DrawNode", "bt.DrawNode:setBlendFunc", "lua_bolt_DrawNode_setBlendFunc");
}
int Sprite_setBlendFunc(lua_State* L) {
    return setBlendFunc<Sprite, lua_bolt_Sprite_setBlendFunc>(L, "bt.Sprite", "bt.Sprite:setBlendFunc",
                                                              "lua_bolt_Sprite_setBlendFunc");
}
int LayerColor_setBlendFunc(lua_State* L) {
    return setBlendFunc<LayerColor, lua_bolt_LayerColor_setBlendFunc>(
        L, "bt.LayerColor", "bt.LayerColor:setBlendFunc", "lua_bolt_LayerColor_setBlendFunc");
}
int SpriteBatchNode_setBlendFunc(lua_State* L) {
    return setBlendFunc<SpriteBatchNode, lua_bolt_SpriteBatchNode_setBlendFunc>(
        L, "bt.SpriteBatchNode", "bt.SpriteBatchNode:setBlendFunc", "lua_bolt_SpriteBatchNode_setBlendFunc");
}
int MotionStreak_setBlendFunc(lua_State* L) {
    return setBlendFunc<MotionStreak, lua_bolt_MotionStreak_setBlendFunc>(
        L, "bt.MotionStreak", "bt.MotionStreak:setBlendFunc", "lua_bolt_MotionStreak_setBlendFunc");
}
int AtlasNode_setBlendFunc(lua_State* L) {
    return setBlendFunc<AtlasNode, lua_bolt_AtlasNode_setBlendFunc>(
        L, "bt.AtlasNode", "bt.AtlasNode:setBlendFunc", "lua_bolt_AtlasNode_setBlendFunc");
}
int ParticleSystem_setBlendFunc(lua_State* L) {
    return setBlendFunc<ParticleSystem, lua_bolt_ParticleSystem_setBlendFunc>(
        L, "bt.ParticleSystem", "bt.ParticleSystem:setBlendFunc", "lua_bolt_ParticleSystem_setBlendFunc");
}
int ParticleBatchNode_setBlendFunc(lua_State* L) {
    return setBlendFunc<ParticleBatchNode, lua_bolt_ParticleBatchNode_setBlendFunc>(
        L, "bt.ParticleBatchNode", "bt.ParticleBatchNode:setBlendFunc",
        "lua_bolt_ParticleBatchNode_setBlendFunc");
}

// "newImage" of "bt.RenderTexture" (texture[, flip]): the image made is the caller's, and a script
// has no release to pair with it, so its handle gets the image autoreleased like any object it makes.
int RenderTexture_newImage(lua_State* L) {
    // The flip argument is optional, so only more than one argument is a count error. With none,
    // flip stays true, and newImage() does the same as newImage(true).
    const int argc = argumentCount(L);
    if (argc > 1) return countError(L, kCountError, "bt.RenderTexture:newImage", argc, 1);
    RenderTexture* texture = receiver<RenderTexture>(L, "bt.RenderTexture");
    // A bad receiver returns no value here instead of raising, so a script that assigns the result
    // gets nil.
    if (!texture) return 0;
    bool flip = true;
    if (argc == 1 && !luaval_to_Bool(L, 2, &flip, "bt.RenderTexture:newImage")) return 0;
    Image* image = texture->newImage(flip);
    // This gives up the caller's reference to the autorelease pool before the handle is pushed.
    // Without it nothing on the script side would ever balance the reference that newImage
    // returned.
    if (image) image->autorelease();
    object_to_luaval(L, "bt.Image", image);
    return 1;
}

// ---- GL programs ----

std::string textOrEmpty(lua_State* L, int index, const char* scriptName) {
    // The text is cleared after a failed conversion so that nothing the converter may have written
    // gets through. The caller cannot tell a failure from a genuinely empty string.
    std::string text;
    if (!luaval_to_String(L, index, &text, scriptName)) text.clear();
    return text;
}

// This is called on the class table, so index 1 is not an object and no receiver is tested. The
// two file names are at index 2 and 3, and a name that does not convert is passed on as an empty
// string.
int GLProgram_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2)
        return countError(L, "%s wrong number of arguments: %d, was expecting %d\n", "bt.GLProgram:create",
                          argc, 2);
    return luaCatchException(L, [&] {
        // A failed allocation gives null instead of an exception, and the call then returns no
        // value.
        auto* program = new (std::nothrow) GLProgram();
        if (!program) return 0;
        // The pool takes the program before it is initialised, so an exception while the names are
        // read or the shaders are built does not leak it.
        program->autorelease();
        // A program whose shaders fail is still handed over, as it stands.
        program->initWithFilenames(textOrEmpty(L, 2, "bt.GLProgram:create"),
                                   textOrEmpty(L, 3, "bt.GLProgram:create"));
        object_to_luaval(L, "bt.GLProgram", program);
        return 1;
    });
}

int GLProgram_getProgram(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountError, "bt.GLProgram:getProgram", argc, 0);
    GLProgram* program = receiver<GLProgram>(L, "bt.GLProgram");
    if (!program) return invalidArguments(L, "lua_bolt_GLProgram_getProgram");
    // GL's name for the program is an unsigned integer, and a Lua number that is a double holds
    // any 32-bit value exactly.
    lua_pushnumber(L, static_cast<lua_Number>(program->getProgram()));
    return 1;
}

// The argument count includes the location, so argc - 1 is the number of floats: 2 means one float
// and 5 means four. The check on the count is also what keeps the loop below inside f[4].
int GLProgram_setUniformLocationF32(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc < 2 || argc > 5)
        return countError(L, " %s has wrong number of arguments: %d, was expecting %d\n",
                          "bt.GLProgram:setUniformLocationF32", argc, 2);
    GLProgram* program = receiver<GLProgram>(L, "bt.GLProgram");
    if (!program) return invalidArguments(L, "lua_bolt_GLProgram_setUniformLocationF32");
    int location = -1;
    // A location that is NaN or beyond the int range becomes -1, the value GL uses for a uniform
    // that is not there. An argument that is not a number reads as 0 and so names location 0.
    if (!toIntChecked(tolua_tonumber(L, 2, 0), &location)) location = -1;
    GLfloat f[4] = {0, 0, 0, 0};
    for (int i = 0; i < argc - 1; ++i) f[i] = static_cast<GLfloat>(tolua_tonumber(L, 3 + i, 0));
    // The overload follows the number of floats given, because GL wants the component count to
    // match the uniform's declared size. For example (location, 1, 0, 0.5) has a count of 4, fills
    // f[0] to f[2] and takes the three-float overload rather than padding to four.
    switch (argc) {
        case 2:
            program->setUniformLocationF32(location, f[0]);
            break;
        case 3:
            program->setUniformLocationF32(location, f[0], f[1]);
            break;
        case 4:
            program->setUniformLocationF32(location, f[0], f[1], f[2]);
            break;
        default:
            program->setUniformLocationF32(location, f[0], f[1], f[2], f[3]);
            break;
    }
    return 0;
}

// getUniform and getVertexAttrib: a table for what the program has, nil for what it has not.
template <class Record, Record* (GLProgram::*find)(const std::string&),
          void (*write)(lua_State*, const Record&)>
int programLookup(lua_State* L, const char* scriptName, const char* contextName, const char* nativeName) {
    // The lookup method and the function that writes the table are template arguments. The writer
    // has to leave exactly one value on the stack, because both branches below return one result.
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountErrorSpaced, scriptName, argc, 1);
    GLProgram* program = receiver<GLProgram>(L, "bt.GLProgram");
    if (!program) return invalidArguments(L, nativeName);
    return luaCatchException(L, [&] {
        std::string name;
        // A name that does not convert returns no value at all, which is different from the nil
        // returned for a name the program does not know.
        if (!luaval_to_String(L, 2, &name, contextName)) return 0;
        // The record is only borrowed from the program. The script gets a table written from it,
        // not a handle on the record.
        const Record* record = (program->*find)(name);
        if (record) {
            write(L, *record);
        } else {
            lua_pushnil(L);
        }
        return 1;
    });
}

int GLProgram_getUniform(lua_State* L) {
    return programLookup<Uniform, &GLProgram::getUniform, Uniform_to_luaval>(
        L, "bt.GLProgram:getUniform:getUniform", "bt.GLProgram:getUniform", "lua_bolt_GLProgram_getUniform");
}

// The two names are alike here, yet they serve different texts: the first goes into the count
// error and the second is the context of the name's conversion.
int GLProgram_getVertexAttrib(lua_State* L) {
    return programLookup<VertexAttrib, &GLProgram::getVertexAttrib, VertexAttrib_to_luaval>(
        L, "bt.GLProgram:getVertexAttrib", "bt.GLProgram:getVertexAttrib",
        "lua_bolt_GLProgram_getVertexAttrib");
}

// setUniformLocationWithMatrix{2,3,4}fv and setUniformLocationWith{2,3,4}iv: `width` values per
// element, `count` elements read from the table (missing values are 0). The count is clamped to
// gl::kMaxUniformElements, as the gl table's uniform functions clamp theirs, before anything is
// allocated for it.
template <class Element, int width, void (GLProgram::*upload)(GLint, const Element*, unsigned int)>
int uniformArray(lua_State* L, const char* function) {
    // Long enough for every function name; the texts are built before anything can fail.
    char scriptName[96];
    // These are plain character arrays and not strings because the errors below leave by a jump
    // that runs no destructors. The longest binding name, such as
    // lua_bolt_GLProgram_setUniformLocationWithMatrix4fv, is 50 characters, so it fits with room
    // to spare.
    char bindingName[96];
    char parseError[160];
    char allocateError[192];
    std::snprintf(scriptName, sizeof(scriptName), "bt.GLProgram:%s", function);
    std::snprintf(bindingName, sizeof(bindingName), "lua_bolt_GLProgram_%s", function);
    std::snprintf(parseError, sizeof(parseError), "Parse params error in the %s", bindingName);
    std::snprintf(allocateError, sizeof(allocateError), "Allocate %s in the %s failed!",
                  std::is_same<Element, GLfloat>::value ? "matrixArry" : "intArray", bindingName);

    // The arguments are the location at 2, the table at 3 and the number of elements at 4. The
    // count is in matrices or vectors, not in single numbers.
    const int argc = argumentCount(L);
    if (argc != 3) return countError(L, kCountErrorSpaced, scriptName, argc, 3);
    GLProgram* program = receiver<GLProgram>(L, "bt.GLProgram");
    if (!program) return invalidArguments(L, bindingName);
    int location = 0;
    unsigned int count = 0;
    // Only the location and the count can raise this error. The value at index 3 is looked at
    // later, and anything other than a table is uploaded as zeros.
    if (!luaval_to_Int(L, 2, &location, scriptName) || !luaval_to_UInt(L, 4, &count, scriptName))
        return luaL_error(L, "%s", parseError);
    if (count > static_cast<unsigned int>(gl::kMaxUniformElements))
        count = static_cast<unsigned int>(gl::kMaxUniformElements);
    // The product is taken in size_t after the clamp. Two 4x4 matrices, for example, make 16 * 2 =
    // 32 numbers.
    const size_t total = static_cast<size_t>(width) * count;
    // The result is used as a success flag and not as a number of script results: 0 means the
    // allocation failed. The error for it is raised after the lambda has returned, so the buffer's
    // owner is already gone when the jump happens.
    const int allocated = luaCatchException(L, [&] {
        // A count of 0 still allocates one element. The loop then reads nothing and the upload is
        // made with a count of 0.
        std::unique_ptr<Element[]> values(new (std::nothrow) Element[total == 0 ? 1 : total]);
        if (!values) return 0;
        {
            const bool table = lua_istable(L, 3);
            for (size_t i = 0; i < total; ++i) {
                double number = 0;
                if (table) {
                    // Lua arrays start at 1, so value i comes from key i + 1; the second 4x4
                    // matrix begins at i = 16, key 17. The raw read calls no metamethod, so no
                    // script error can jump past the buffer while it is owned here.
                    lua_rawgeti(L, 3, static_cast<int>(i + 1));
                    // The type is tested strictly, so a numeric string such as "1.5" counts as
                    // missing and leaves 0.
                    if (lua_type(L, -1) == LUA_TNUMBER) number = lua_tonumber(L, -1);
                    // Each value is popped at once. Otherwise the stack would grow by one slot for
                    // each number in the table.
                    lua_pop(L, 1);
                }
                // The test is a constant for each instantiation. Floats are cast directly, while
                // integers go through the range check: 2.9 becomes 2, -2.9 becomes -2, and NaN or
                // a value outside the int range becomes 0.
                if (std::is_same<Element, GLfloat>::value) {
                    values[i] = static_cast<Element>(number);
                } else {
                    int integer = 0;
                    values[i] = static_cast<Element>(toIntChecked(number, &integer) ? integer : 0);
                }
            }
            (program->*upload)(location, values.get(), count);
        }
        return 1;
    });
    if (!allocated) return luaL_error(L, "%s", allocateError);
    return returnSelf(L);
}

// The width is the number of values in one matrix, here 2 * 2 = 4. It must match the upload
// method, which reads width * count values from the buffer.
int GLProgram_setUniformLocationWithMatrix2fv(lua_State* L) {
    return uniformArray<GLfloat, 4, &GLProgram::setUniformLocationWithMatrix2fv>(
        L, "setUniformLocationWithMatrix2fv");
}
int GLProgram_setUniformLocationWithMatrix3fv(lua_State* L) {
    return uniformArray<GLfloat, 9, &GLProgram::setUniformLocationWithMatrix3fv>(
        L, "setUniformLocationWithMatrix3fv");
}
// One matrix takes 4 * 4 = 16 values, so a table for three matrices needs the keys 1 to 48 and a
// count of 3.
int GLProgram_setUniformLocationWithMatrix4fv(lua_State* L) {
    return uniformArray<GLfloat, 16, &GLProgram::setUniformLocationWithMatrix4fv>(
        L, "setUniformLocationWithMatrix4fv");
}
// For the integer vectors the width is the number of components, so a count of 5 here reads 10
// numbers from the table.
int GLProgram_setUniformLocationWith2iv(lua_State* L) {
    return uniformArray<GLint, 2, &GLProgram::setUniformLocationWith2iv>(L, "setUniformLocationWith2iv");
}
int GLProgram_setUniformLocationWith3iv(lua_State* L) {
    return uniformArray<GLint, 3, &GLProgram::setUniformLocationWith3iv>(L, "setUniformLocationWith3iv");
}
int GLProgram_setUniformLocationWith4iv(lua_State* L) {
    return uniformArray<GLint, 4, &GLProgram::setUniformLocationWith4iv>(L, "setUniformLocationWith4iv");
}

// ---- program states ----

// state:setVertexAttribPointer(name, size, type, normalized, stride, offset): an offset into the
// array buffer bound when the state is applied (the state leaves the array off while none is, or
// the offset is past its end). With (..., stride, values, count) the state keeps the values and
// gives them to GL in a buffer of its own.
int GLProgramState_setVertexAttribPointer(lua_State* L) {
    // The argument count alone chooses the form: 6 is the offset form, with the offset at index 7,
    // and 7 is the values form, with the table at index 7 and its length at index 8.
    const int argc = argumentCount(L);
    if (argc != 6 && argc != 7)
        return countError(L, kCountErrorSpaced, "bt.GLProgramState:setVertexAttribPointer", argc, 6);
    GLProgramState* state = receiver<GLProgramState>(L, "bt.GLProgramState");
    if (!state) return invalidArguments(L, "lua_bolt_GLProgramState_setVertexAttribPointer");
    const char* context = "bt.GLProgramState:setVertexAttribPointer";
    int size = 0;
    unsigned int type = 0;
    bool normalized = false;
    int stride = 0;
    if (argc == 6) {
        long offset = 0;
        // The chain stops at the first argument that does not convert, and the state is then left
        // unchanged. The numbers are read outside the guard because they need no destructor; the
        // name is read inside it because it does.
        const bool converted = luaval_to_Int(L, 3, &size, context) && luaval_to_UInt(L, 4, &type, context) &&
                               luaval_to_Bool(L, 5, &normalized, context) &&
                               luaval_to_Int(L, 6, &stride, context) &&
                               luaval_to_Long(L, 7, &offset, context);
        if (!converted) return 0;
        return luaCatchException(L, [&] {
            std::string name;
            if (!luaval_to_String(L, 2, &name, context)) return 0;
            state->setVertexAttribOffset(name, size, type, normalized, stride, static_cast<GLintptr>(offset));
            return returnSelf(L);
        });
    }
    luaval_to_Int(L, 3, &size, context);
    luaval_to_UInt(L, 4, &type, context);
    luaval_to_Bool(L, 5, &normalized, context);
    luaval_to_Int(L, 6, &stride, context);
    int valueCount = 0;
    luaval_to_Int(L, 8, &valueCount, context);
    // The length operator gives the table's own idea of its size, and anything that is not a table
    // counts as empty. The script's count is a cross-check: 12 values with a count of 12 pass,
    // while 11 values with the same count raise the error.
    const size_t length = lua_istable(L, 7) ? lua_objlen(L, 7) : 0;
    // The negative test has to come first, because a count of -1 cast to size_t would turn into a
    // huge number before the comparison.
    if (valueCount < 0 || length != static_cast<size_t>(valueCount)) {
        // The interpreter's own formatting knows no %zu.
        char message[96];
        std::snprintf(message, sizeof(message), "table size is  %zu,but input size is %d \n", length,
                      valueCount);
        // The text goes in as an argument to "%s" and not as the format, and it lives in a plain
        // array, so nothing needs a destructor when the error jumps.
        return luaL_error(L, "%s", message);
    }
    return luaCatchException(L, [&] {
        std::string name;
        luaval_to_String(L, 2, &name, context);
        std::vector<GLfloat> values(length);
        for (size_t i = 0; i < length; ++i) {
            lua_rawgeti(L, 7, static_cast<int>(i + 1));
            // An entry that is not a number is stored as 0, so the values after it keep their
            // positions in the attribute array.
            values[i] = lua_type(L, -1) == LUA_TNUMBER ? static_cast<GLfloat>(lua_tonumber(L, -1)) : 0.0f;
            lua_pop(L, 1);
        }
        // The vector is moved and not copied. From here on the script's table plays no part, so
        // changing it later has no effect on the values given here.
        state->setVertexAttribValues(name, size, type, normalized, stride, std::move(values));
        return returnSelf(L);
    });
}

// ---- textures ----

int Texture2D_setTexParameters(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 4)
        return luaL_error(
            L, "'setTexParameters' function of Texture2D wrong number of arguments: %d, was expecting %d\n",
            argc, 4);
    Texture2D* texture = receiver<Texture2D>(L, "bt.Texture2D");
    if (!texture) return invalidArguments(L, "lua_bolt_Texture2D_setTexParameters");
    // The four arguments fill the fields in the order the struct declares them, so a change of
    // that order would change what scripts mean by each argument. They are read as unsigned GL
    // enums, such as 9729 for GL_LINEAR; NaN reads as 0.
    Texture2D::SamplingParams params{toUInt32(tolua_tonumber(L, 2, 0)), toUInt32(tolua_tonumber(L, 3, 0)),
                                     toUInt32(tolua_tonumber(L, 4, 0)), toUInt32(tolua_tonumber(L, 5, 0))};
    texture->setSamplingParams(params);
    return 0;
}

// textureCache:addImageAsync(path, f): f(texture or nil) once the texture is there, then f is let
// go. A load the cache never reports keeps f.
int TextureCache_addImageAsync(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2)
        return countError(L,
                          "%s function of TextureCache has wrong number of arguments: %d, was expecting %d\n",
                          "bt.TextureCache:addImageAsync", argc, 2);
    TextureCache* cache = receiver<TextureCache>(L, "bt.TextureCache");
    if (!cache) return invalidArguments(L, "lua_bolt_TextureCache_addImageAsync");
    // Storing the function takes a reference that outlives this call, since the texture may arrive
    // much later. The reference is given back in the callback below.
    const int handler = toluafix_store_function(L, 3, 0);
    return luaCatchException(L, [&] {
        const std::string path = textOrEmpty(L, 2, "bt.TextureCache:addImageAsync");
        // The callback keeps the origin and the handler number, and not L: by the time it runs
        // that state may be closed. It asks the origin for the live stack each time instead.
        cache->addImageAsync(path, [origin = LuaCallbackOrigin(L), handler](Texture2D* texture) {
            LuaStack* stack = origin.liveStack();
            // The interpreter that asked is gone.
            if (!stack) return;
            stack->pushRefObject(texture, "bt.Texture2D");
            // The 1 is the argument count and matches the single value pushed just before. The
            // handler can be released only after this call, because the release drops the
            // reference that keeps the function alive.
            stack->callHandler(handler, 1);
            stack->releaseScriptHandler(handler);
        });
        return 0;
    });
}

// The batch node's sprites, as a copy of its list; null entries are left out.
int SpriteBatchNode_getDescendants(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountErrorSpaced, "bt.SpriteBatchNode:getDescendants", argc, 0);
    SpriteBatchNode* batch = receiver<SpriteBatchNode>(L, "bt.SpriteBatchNode");
    if (!batch) return invalidArguments(L, "lua_bolt_SpriteBatchNode_getDescendants");
    return luaCatchException(L, [&] {
        const std::vector<Sprite*> sprites = batch->getDescendants();
        lua_newtable(L);
        // The index moves on only when a sprite is stored, so the script gets an array without
        // holes: a list of A, null, B becomes {A, B} at keys 1 and 2.
        int index = 1;
        for (Sprite* sprite : sprites) {
            if (!sprite) continue;
            object_to_luaval(L, "bt.Sprite", sprite);
            // The sprite is on top of the stack and the table just below it, hence -2. The store
            // pops the sprite, which leaves the table on top for the next round and for the
            // return.
            lua_rawseti(L, -2, index++);
        }
        return 1;
    });
}

// ---- labels ----

// bt.Label:createWithTTF(config, text [, alignment [, maxLineWidth]]).
int Label_createWithTTFConfig(lua_State* L) {
    // Index 1 is the class table, so the configuration is at 2, the text at 3, the alignment at 4
    // and the line width at 5.
    const int argc = argumentCount(L);
    if (argc < 2 || argc > 4) return countError(L, kCountErrorTrailing, "bt.Label:createWithTTF", argc, 2);
    TextHAlignment alignment = TextHAlignment::CENTER;
    // An index past the top has no type, so a missing alignment, like nil or any other type, skips
    // the conversion and leaves CENTER. Only a number that the converter turns down raises the
    // error.
    if (lua_type(L, 4) == LUA_TNUMBER && !luaval_to_TextHAlignment(L, 4, &alignment))
        return invalidArguments(L, "lua_bolt_Label_createWithTTF");
    return luaCatchException(L, [&] {
        // These are the values the configuration starts from before the script's table is read. If
        // the table does not convert, the call returns without making a label.
        TTFConfig config("", 12, GlyphCollection::DYNAMIC, nullptr, false, 0);
        if (!luaval_to_TTFConfig(L, 2, &config, "bt.Label:createWithTTF")) return 0;
        std::string text;
        if (!luaval_to_String(L, 3, &text, "bt.Label:createWithTTF")) return 0;
        int maxLineWidth = 0;
        // A fractional width is truncated, so 200.7 becomes 200. NaN, a value beyond the int range
        // or a missing argument gives 0.
        if (lua_type(L, 5) == LUA_TNUMBER && !toIntChecked(lua_tonumber(L, 5), &maxLineWidth))
            maxLineWidth = 0;
        Label* label = Label::createWithTTF(config, text, alignment, maxLineWidth);
        object_to_luaval(L, "bt.Label", label);
        return 1;
    });
}

// A missing argument and an explicit nil have different types in the Lua API. Accepting both lets
// a script pass nil for the dimensions and still give an alignment after it.
bool isAbsentNilOr(lua_State* L, int index, int type) {
    const int actual = lua_type(L, index);
    return actual == LUA_TNONE || actual == LUA_TNIL || actual == type;
}

// bt.Label:createWithTTF(text, fontFile, size [, dimensions [, hAlign [, vAlign]]]); any other form
// is the configuration form's.
int Label_createWithTTF(lua_State* L) {
    tolua_Error err;
    const int top = lua_gettop(L);
    // The top includes the class table, so 4 means text, font and size, and 7 means all the
    // optional arguments too. lua_isstring also accepts numbers, so 42 can be the label's text,
    // but the size is tested strictly and "24" is not taken for a number.
    const bool fileForm = tolua_isusertable(L, 1, "bt.Label", 0, &err) && top >= 4 && top <= 7 &&
                          lua_isstring(L, 2) && lua_isstring(L, 3) && lua_type(L, 4) == LUA_TNUMBER &&
                          isAbsentNilOr(L, 5, LUA_TTABLE) && isAbsentNilOr(L, 6, LUA_TNUMBER) &&
                          isAbsentNilOr(L, 7, LUA_TNUMBER);
    if (!fileForm) {
        // A text first means the file form; without its size the configuration form would only
        // find no table and make nothing, without a word.
        if (lua_type(L, 2) == LUA_TSTRING && top <= 7 && lua_isstring(L, 3) &&
            lua_type(L, 4) != LUA_TNUMBER) {
            // A missing size and a nil one get the same message. A size of another type is named
            // in the message below: createWithTTF("Hi", "a.ttf", "24") reports a string.
            if (lua_isnoneornil(L, 4))
                return luaL_error(
                    L,
                    "bt.Label:createWithTTF(text, fontFile, fontSize): the font size (argument 3) "
                    "is missing; a number of points is expected");
            return luaL_error(
                L,
                "bt.Label:createWithTTF(text, fontFile, fontSize): the font size (argument 3) is a %s, "
                "not a number of points",
                lua_typename(L, lua_type(L, 4)));
        }
        // The stack has only been inspected so far, so the configuration form sees the call just
        // as the script made it and raises its own count errors.
        return Label_createWithTTFConfig(L);
    }
    // The defaults here are LEFT and TOP, whereas the configuration form starts from CENTER. Nil
    // or missing alignments keep them.
    TextHAlignment hAlignment = TextHAlignment::LEFT;
    TextVAlignment vAlignment = TextVAlignment::TOP;
    // The alignments are converted before the strings are built, so the error can be raised while
    // there is nothing to destroy.
    if ((lua_type(L, 6) == LUA_TNUMBER && !luaval_to_TextHAlignment(L, 6, &hAlignment)) ||
        (lua_type(L, 7) == LUA_TNUMBER && !luaval_to_TextVAlignment(L, 7, &vAlignment)))
        return invalidArguments(L, "lua_bolt_Label_createWithTTF");
    return luaCatchException(L, [&] {
        std::string text;
        std::string fontFile;
        luaval_to_String(L, 2, &text, "bt.Label:createWithTTF");
        luaval_to_String(L, 3, &fontFile, "bt.Label:createWithTTF");
        // The size can be read directly because the form test has already established that index 4
        // holds a number.
        const auto fontSize = static_cast<float>(lua_tonumber(L, 4));
        Size dimensions(0.0f, 0.0f);
        // A dimensions table that does not convert does not stop the label: the size is put back
        // to 0 by 0, in case the converter had filled part of it.
        if (lua_istable(L, 5) && !luaval_to_Size(L, 5, &dimensions, "bt.Label:createWithTTF"))
            dimensions = Size(0.0f, 0.0f);
        Label* label = Label::createWithTTF(text, fontFile, fontSize, dimensions, hAlignment, vAlignment);
        object_to_luaval(L, "bt.Label", label);
        return 1;
    });
}

}  // namespace drawing

void openDrawNodeFunctions(lua_State* L) {
    using namespace drawing;
    // The array's length is taken from its type when it is installed, so the list must not end
    // with the null entry that Lua's own registration functions expect. It would be counted as a
    // function.
    static const luaL_Reg functions[] = {
        {"drawPolygon", DrawNode_drawPolygon},
        {"drawSolidPoly", DrawNode_drawSolidPoly},
        {"drawPoly", DrawNode_drawPoly},
        {"drawCardinalSpline", DrawNode_drawCardinalSpline},
        {"drawCatmullRom", DrawNode_drawCatmullRom},
        {"drawPoints", DrawNode_drawPoints},
        {"setBlendFunc", DrawNode_setBlendFunc},
    };
    // Storing setBlendFunc under the same name hides the generated function from scripts. It is
    // still reached through the template argument when the call does not have two arguments.
    setClassFunctions(L, "bt.DrawNode", functions);
}

void openSpriteBlendFunctions(lua_State* L) {
    using namespace drawing;
    // Each class needs its own list even though the script name is the same, because the wrapper
    // behind it is tied to one C++ class.
    static const luaL_Reg sprite[] = {{"setBlendFunc", Sprite_setBlendFunc}};
    static const luaL_Reg layerColor[] = {{"setBlendFunc", LayerColor_setBlendFunc}};
    setClassFunctions(L, "bt.Sprite", sprite);
    setClassFunctions(L, "bt.LayerColor", layerColor);
}

void openGLProgramFunctions(lua_State* L) {
    using namespace drawing;
    // create sits in the same table as the methods; it is the only one here that is called on the
    // class and not on a program object.
    static const luaL_Reg functions[] = {
        {"create", GLProgram_create},
        {"getProgram", GLProgram_getProgram},
        {"setUniformLocationF32", GLProgram_setUniformLocationF32},
        {"getUniform", GLProgram_getUniform},
        {"setUniformLocationWithMatrix2fv", GLProgram_setUniformLocationWithMatrix2fv},
        {"setUniformLocationWithMatrix3fv", GLProgram_setUniformLocationWithMatrix3fv},
        {"setUniformLocationWithMatrix4fv", GLProgram_setUniformLocationWithMatrix4fv},
        {"setUniformLocationWith2iv", GLProgram_setUniformLocationWith2iv},
        {"setUniformLocationWith3iv", GLProgram_setUniformLocationWith3iv},
        {"setUniformLocationWith4iv", GLProgram_setUniformLocationWith4iv},
        {"getVertexAttrib", GLProgram_getVertexAttrib},
    };
    setClassFunctions(L, "bt.GLProgram", functions);
}

void openTextureFunctions(lua_State* L) {
    using namespace drawing;
    static const luaL_Reg functions[] = {{"setTexParameters", Texture2D_setTexParameters}};
    setClassFunctions(L, "bt.Texture2D", functions);
    // The two classes are installed independently, so if one of them is not registered the other
    // still gets its function.
    static const luaL_Reg renderTexture[] = {{"newImage", RenderTexture_newImage}};
    setClassFunctions(L, "bt.RenderTexture", renderTexture);
}

void openSpriteBatchNodeFunctions(lua_State* L) {
    using namespace drawing;
    static const luaL_Reg functions[] = {
        {"getDescendants", SpriteBatchNode_getDescendants},
        {"setBlendFunc", SpriteBatchNode_setBlendFunc},
    };
    setClassFunctions(L, "bt.SpriteBatchNode", functions);
}

void openEffectBlendFunctions(lua_State* L) {
    using namespace drawing;
    static const luaL_Reg streak[] = {{"setBlendFunc", MotionStreak_setBlendFunc}};
    static const luaL_Reg atlas[] = {{"setBlendFunc", AtlasNode_setBlendFunc}};
    static const luaL_Reg particles[] = {{"setBlendFunc", ParticleSystem_setBlendFunc}};
    static const luaL_Reg particleBatch[] = {{"setBlendFunc", ParticleBatchNode_setBlendFunc}};
    setClassFunctions(L, "bt.MotionStreak", streak);
    setClassFunctions(L, "bt.AtlasNode", atlas);
    setClassFunctions(L, "bt.ParticleSystem", particles);
    setClassFunctions(L, "bt.ParticleBatchNode", particleBatch);
}

void openLabelFunctions(lua_State* L) {
    using namespace drawing;
    // Stored twice, as the class has always had it: the file form replaces the configuration form
    // and calls it for every other call.
    static const luaL_Reg configuration[] = {{"createWithTTF", Label_createWithTTFConfig}};
    static const luaL_Reg file[] = {{"createWithTTF", Label_createWithTTF}};
    // The order matters because both lists use the same key and the later store wins. Swapped,
    // scripts would reach the configuration form directly and could no longer use the file form.
    setClassFunctions(L, "bt.Label", configuration);
    setClassFunctions(L, "bt.Label", file);
}

void openGLProgramStateFunctions(lua_State* L) {
    using namespace drawing;
    static const luaL_Reg functions[] = {{"setVertexAttribPointer", GLProgramState_setVertexAttribPointer}};
    setClassFunctions(L, "bt.GLProgramState", functions);
}

void openTextureCacheFunctions(lua_State* L) {
    using namespace drawing;
    static const luaL_Reg functions[] = {{"addImageAsync", TextureCache_addImageAsync}};
    setClassFunctions(L, "bt.TextureCache", functions);
}

}  // namespace core_manual
}  // namespace bolt
