/*
 * Turns engine structs into plain Lua tables, each writer leaving its new table on top of the
 * stack for the caller. The usual path is to create the table and then let the shared helpers set
 * fields on it; they expect it on top and leave it there, so the field order in a writer does not
 * matter. Nested tables are built above their key and then stored into the outer one. With a null
 * interpreter the writers return without pushing, so a caller must not assume a result in that
 * case.
 */
#include <algorithm>

#include "bolt/platform/ios/GLView.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversionsDetail.h"

namespace luaconv = bolt::detail::conversions;

// --- Writers ------------------------------------------------------------------------------------

void Vec2_to_luaval(lua_State* L, const bolt::Vec2& vec2) {
    if (L == nullptr) return;
    luaconv::pushVec2Table(L, vec2);
}

void Vec3_to_luaval(lua_State* L, const bolt::Vec3& vec3) {
    if (L == nullptr) return;
    lua_newtable(L);
    luaconv::setNumberField(L, "x", vec3.x);
    luaconv::setNumberField(L, "y", vec3.y);
    luaconv::setNumberField(L, "z", vec3.z);
}

void Vec4_to_luaval(lua_State* L, const bolt::Vec4& vec4) {
    if (L == nullptr) return;
    lua_newtable(L);
    luaconv::setNumberField(L, "x", vec4.x);
    luaconv::setNumberField(L, "y", vec4.y);
    luaconv::setNumberField(L, "z", vec4.z);
    luaconv::setNumberField(L, "w", vec4.w);
}

void Quaternion_to_luaval(lua_State* L, const bolt::Quaternion& inValue) {
    if (L == nullptr) return;
    lua_newtable(L);
    luaconv::setNumberField(L, "x", inValue.x);
    luaconv::setNumberField(L, "y", inValue.y);
    luaconv::setNumberField(L, "z", inValue.z);
    luaconv::setNumberField(L, "w", inValue.w);
}

void Size_to_luaval(lua_State* L, const bolt::Size& sz) {
    if (L == nullptr) return;
    lua_newtable(L);
    luaconv::setNumberField(L, "width", sz.width);
    luaconv::setNumberField(L, "height", sz.height);
}

// Flattens the origin and size into one table: a rectangle at 10, 20 measuring 30 by 40 becomes {x
// = 10, y = 20, width = 30, height = 40}.
void Rect_to_luaval(lua_State* L, const bolt::Rect& rt) {
    if (L == nullptr) return;
    lua_newtable(L);
    luaconv::setNumberField(L, "x", rt.origin.x);
    luaconv::setNumberField(L, "y", rt.origin.y);
    luaconv::setNumberField(L, "width", rt.size.width);
    luaconv::setNumberField(L, "height", rt.size.height);
}

void Color3B_to_luaval(lua_State* L, const bolt::Color3B& cc) {
    if (L == nullptr) return;
    lua_newtable(L);
    luaconv::setNumberField(L, "r", cc.r);
    luaconv::setNumberField(L, "g", cc.g);
    luaconv::setNumberField(L, "b", cc.b);
}

// Components are passed as stored, without scaling. Color4F_to_luaval uses the same four keys, so
// a script cannot tell from the keys which kind of color it received.
void Color4B_to_luaval(lua_State* L, const bolt::Color4B& cc) {
    if (L == nullptr) return;
    lua_newtable(L);
    luaconv::setNumberField(L, "r", cc.r);
    luaconv::setNumberField(L, "g", cc.g);
    luaconv::setNumberField(L, "b", cc.b);
    luaconv::setNumberField(L, "a", cc.a);
}

void Color4F_to_luaval(lua_State* L, const bolt::Color4F& cc) {
    if (L == nullptr) return;
    lua_newtable(L);
    luaconv::setNumberField(L, "r", cc.r);
    luaconv::setNumberField(L, "g", cc.g);
    luaconv::setNumberField(L, "b", cc.b);
    luaconv::setNumberField(L, "a", cc.a);
}

// Both factors reach the script as bare numbers, so it has to compare them with numeric constants.
void BlendFunc_to_luaval(lua_State* L, const bolt::BlendFunc& func) {
    if (L == nullptr) return;
    lua_newtable(L);
    luaconv::setNumberField(L, "src", func.src);
    luaconv::setNumberField(L, "dst", func.dst);
}

void PhysicsMaterial_to_luaval(lua_State* L, const bolt::PhysicsShapeMaterial& pm) {
    if (L == nullptr) return;
    lua_newtable(L);
    luaconv::setNumberField(L, "density", pm.density);
    luaconv::setNumberField(L, "restitution", pm.restitution);
    luaconv::setNumberField(L, "friction", pm.friction);
}

void PhysicsContactData_to_luaval(lua_State* L, const bolt::PhysicsContactPoints* data) {
    // Null data pushes nothing at all, not even nil or an empty table, so a caller that reports a
    // result count has to allow for that.
    if (L == nullptr || data == nullptr) return;
    lua_newtable(L);
    // The key goes below the nested table on purpose: once the points are filled in, the stack
    // holds outer table, key, inner table, which is the layout the lua_rawset at -3 expects.
    lua_pushstring(L, "points");
    lua_newtable(L);
    // The record holds at most MAX_POINTS points whatever its count says.
    const int count = data->count < 0 ? 0 : std::min(data->count, bolt::PhysicsContactPoints::MAX_POINTS);
    // Native points start at 0 and Lua arrays at 1, so point 0 lands in slot 1. A count of zero or
    // less still leaves an empty points table, so scripts can take its length without a nil test.
    for (int i = 0; i < count; ++i) {
        luaconv::pushVec2Table(L, data->points[i]);
        lua_rawseti(L, -2, i + 1);
    }
    lua_rawset(L, -3);
    lua_pushstring(L, "normal");
    luaconv::pushVec2Table(L, data->normal);
    lua_rawset(L, -3);
    // This is the capacity of the record, not the number of points in this contact; a script gets
    // that number from the length of points.
    luaconv::setNumberField(L, "POINT_MAX", bolt::PhysicsContactPoints::MAX_POINTS);
}

// The keys are the ones luaval_to_GLContextAttrs reads, so a table written here can be read back
// as long as each value is within 0 to 32. A key renamed on one side only would be skipped as
// missing on the other.
void GLContextAttrs_to_luaval(lua_State* L, const bolt::GLContextAttrs& attrs) {
    if (L == nullptr) return;
    lua_newtable(L);
    luaconv::setNumberField(L, "redBits", attrs.redBits);
    luaconv::setNumberField(L, "greenBits", attrs.greenBits);
    luaconv::setNumberField(L, "blueBits", attrs.blueBits);
    luaconv::setNumberField(L, "alphaBits", attrs.alphaBits);
    luaconv::setNumberField(L, "depthBits", attrs.depthBits);
    luaconv::setNumberField(L, "stencilBits", attrs.stencilBits);
}

void AffineTransform_to_luaval(lua_State* L, const bolt::AffineTransform& inValue) {
    if (L == nullptr) return;
    lua_newtable(L);
    luaconv::setNumberField(L, "a", inValue.a);
    luaconv::setNumberField(L, "b", inValue.b);
    luaconv::setNumberField(L, "c", inValue.c);
    luaconv::setNumberField(L, "d", inValue.d);
    luaconv::setNumberField(L, "tx", inValue.tx);
    luaconv::setNumberField(L, "ty", inValue.ty);
}

// The sixteen elements form one flat array in storage order, with no nested rows: native element 0
// is at Lua index 1 and element 12 at index 13.
void Mat4_to_luaval(lua_State* L, const bolt::Mat4& mat) {
    if (L == nullptr) return;
    lua_newtable(L);
    for (int i = 0; i < 16; ++i) {
        lua_pushnumber(L, mat.m[i]);
        lua_rawseti(L, -2, i + 1);
    }
}

// The caller must keep count within the array behind points, as nothing here can check it. A count
// of zero or less gives an empty table.
void Vec2Array_to_luaval(lua_State* L, const bolt::Vec2* points, int count) {
    if (L == nullptr) return;
    lua_newtable(L);
    // Tested after the table is created, so null points give the script an empty table rather than
    // no value.
    if (points == nullptr) return;
    for (int i = 0; i < count; ++i) {
        luaconv::pushVec2Table(L, points[i]);
        lua_rawseti(L, -2, i + 1);
    }
}

void TTFConfig_to_luaval(lua_State* L, const bolt::TTFConfig& config) {
    if (L == nullptr) return;
    lua_newtable(L);
    luaconv::setStringField(L, "fontFilePath", config.fontFilePath);
    luaconv::setNumberField(L, "fontSize", config.fontSize);
    // The glyph set is cast to an integer and reaches the script as its number, not as a name.
    luaconv::setNumberField(L, "glyphs", static_cast<int32_t>(config.glyphs));
    // setStringField takes a std::string, which must not be built from a null pointer, so a
    // missing custom set is sent as empty text.
    luaconv::setStringField(L, "customGlyphs", config.customGlyphs != nullptr ? config.customGlyphs : "");
    luaconv::setBooleanField(L, "distanceFieldEnabled", config.distanceFieldEnabled);
    luaconv::setNumberField(L, "outlineSize", config.outlineSize);
}

// Shadow and stroke settings share one flat table with the font fields; only the colors and sizes
// are nested tables.
void FontDefinition_to_luaval(lua_State* L, const bolt::FontDefinition& inValue) {
    if (L == nullptr) return;
    lua_newtable(L);
    luaconv::setStringField(L, "fontName", inValue.fontName);
    luaconv::setNumberField(L, "fontSize", inValue.fontSize);
    luaconv::setNumberField(L, "fontAlignmentH", inValue.horizontalAlignment);
    luaconv::setNumberField(L, "fontAlignmentV", inValue.verticalAlignment);
    luaconv::pushColor3BTable(L, "fontFillColor", inValue.fillColor);
    luaconv::pushSizeTable(L, "fontDimensions", inValue.dimensions);
    // The shadow and stroke details are written whether or not their flags are set, so a script
    // must look at the flag before it uses them.
    luaconv::setBooleanField(L, "shadowEnabled", inValue.shadowEnabled);
    luaconv::pushSizeTable(L, "shadowOffset", inValue.shadowOffset);
    luaconv::setNumberField(L, "shadowBlur", inValue.shadowBlur);
    luaconv::setNumberField(L, "shadowOpacity", inValue.shadowOpacity);
    luaconv::setBooleanField(L, "strokeEnabled", inValue.strokeEnabled);
    luaconv::pushColor3BTable(L, "strokeColor", inValue.strokeColor);
    luaconv::setNumberField(L, "strokeSize", inValue.strokeSize);
}

void Uniform_to_luaval(lua_State* L, const bolt::Uniform& uniform) {
    if (L == nullptr) return;
    lua_newtable(L);
    luaconv::setNumberField(L, "location", uniform.location);
    luaconv::setNumberField(L, "size", uniform.size);
    luaconv::setNumberField(L, "type", uniform.type);
    luaconv::setStringField(L, "name", uniform.name);
}

void VertexAttrib_to_luaval(lua_State* L, const bolt::VertexAttrib& verAttrib) {
    if (L == nullptr) return;
    lua_newtable(L);
    luaconv::setNumberField(L, "index", verAttrib.index);
    luaconv::setNumberField(L, "size", verAttrib.size);
    luaconv::setNumberField(L, "type", verAttrib.type);
    luaconv::setStringField(L, "name", verAttrib.name);
}

void MeshVertexAttrib_to_luaval(lua_State* L, const bolt::MeshVertexAttrib& inValue) {
    if (L == nullptr) return;
    lua_newtable(L);
    luaconv::setNumberField(L, "size", inValue.size);
    luaconv::setNumberField(L, "type", inValue.type);
    luaconv::setNumberField(L, "vertexAttrib", inValue.vertexAttrib);
    luaconv::setNumberField(L, "attribSizeBytes", inValue.attribSizeBytes);
}

// Each string keeps its place, empty ones included, so native element 0 is always at Lua index 1.
// Passing the length preserves zero bytes inside a string.
void StringVector_to_luaval(lua_State* L, const std::vector<std::string>& inValue) {
    if (L == nullptr) return;
    lua_newtable(L);
    int index = 1;
    for (const std::string& text : inValue) {
        lua_pushlstring(L, text.data(), text.size());
        lua_rawseti(L, -2, index++);
    }
}

// The target table must be on top and is there again afterwards. Pushing the key and the point
// moves it to -3, and the raw set then stores the pair without running a __newindex metamethod.
// Unlike the writers above, this does not test for a null interpreter.
void bolt::detail::setVec2Field(lua_State* L, const char* key, const bolt::Vec2& point) {
    lua_pushstring(L, key);
    luaconv::pushVec2Table(L, point);
    lua_rawset(L, -3);
}

// Offers the conversion helper under the outer detail namespace, with the same need for a table on
// top of the stack.
void bolt::detail::setNumberField(lua_State* L, const char* key, lua_Number value) {
    luaconv::setNumberField(L, key, value);
}
