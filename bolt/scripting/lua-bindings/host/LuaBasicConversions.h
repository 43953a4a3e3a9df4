#pragma once

// Conversions between script values and engine values. Readers (luaval_to_*) turn the script value
// at an absolute stack position into a native value and answer whether they could; they never raise
// a script error and leave the stack as they found it. Writers (*_to_luaval) push exactly one script
// value (Value_to_luaval pushes nothing for the kinds it has no script form for).
//
// A reader that reads a table's fields runs the table's metamethods, which are script code and may
// raise an error. Such an error must not unwind through the binding that called the reader: it is
// a longjmp, and would skip the destructors of what the binding converted before (a std::string
// argument, a value map). So a table without a metatable is read raw, which cannot raise, and one
// with a metatable under a protected call; an error raised there is kept (see
// lua_binding::conversionErrorKept), the reader answers false, and the binding's frame raises the
// kept error once the call's native objects are gone.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include "bolt/3d/MeshVertexAttrib.h"
#include "bolt/foundation/Value.h"
#include "bolt/foundation/math/AffineTransform.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Quaternion.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/foundation/math/Vec4.h"
#include "bolt/physics/PhysicsContactPoints.h"
#include "bolt/physics/PhysicsShapeMaterial.h"
#include "bolt/renderer/BlendFunc.h"
#include "bolt/renderer/FontDefinition.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/scripting/lua-bindings/host/LuaInterpreterCache.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"
#include "bolt/text-and-drawing/LabelProtocol.h"
#include "bolt/text-and-drawing/TTFConfig.h"

// Native run-time type name (std::type_info::name) -> script type name ("bt.Node"). Every class
// registration writes it; objects are pushed under the most derived class found here.
extern std::unordered_map<std::string, std::string> scriptTypeNameByTypeId;
// Bare class name ("Node") -> script type name; read by the deprecated cast function.
extern std::unordered_map<std::string, std::string> scriptTypeNameByClassName;

// Records a class's script type name in both maps.
template <class T>
void registerScriptTypeName(const char* className, const char* scriptTypeName) {
    scriptTypeNameByTypeId[typeid(T).name()] = scriptTypeName;
    scriptTypeNameByClassName[className] = scriptTypeName;
}

namespace bolt::lua_binding {

// Whether a metamethod raised a script error while a reader read a table of this call. From then
// on every table read of the call answers nothing (no more script code runs in it) and the readers
// answer false; the call converts nothing further and calls nothing.
bool conversionErrorKept();
// Raises the kept error (lua_error: it does not return). Only from where no native object with a
// destructor is alive: the frames of the bindings (callWrapper, a hand-written function's frame)
// raise it as the call ends.
int raiseKeptConversionError(lua_State* L);
// Drops a kept error that a call ended without raising (it raised one of its own instead): a new
// call starts with none.
void forgetConversionError();

// Replaces the key on top of the stack by the value the table at `table` (an absolute index) has
// under it, metamethods applied, as lua_gettable does, but never raises: false, with nil in place
// of the value, when a metamethod raised (the error is kept) or one was kept already. The one way
// for hand-written bindings to read fields of a script's table.
bool readTableField(lua_State* L, int table);

}  // namespace bolt::lua_binding

// Scalars (number test: numbers and numeric strings).
bool luaval_to_Int(lua_State* L, int lo, int* outValue, const char* funcName = "");
bool luaval_to_UInt(lua_State* L, int lo, unsigned int* outValue, const char* funcName = "");
bool luaval_to_UShort(lua_State* L, int lo, unsigned short* outValue, const char* funcName = "");
bool luaval_to_UInt16(lua_State* L, int lo, uint16_t* outValue, const char* funcName = "");
bool luaval_to_Long(lua_State* L, int lo, long* outValue, const char* funcName = "");
bool luaval_to_SSize(lua_State* L, int lo, ssize_t* outValue, const char* funcName = "");
bool luaval_to_Double(lua_State* L, int lo, double* outValue, const char* funcName = "");
// Boolean test (nil reads as false).
bool luaval_to_Bool(lua_State* L, int lo, bool* outValue, const char* funcName = "");
// String test (strings, numbers; nil reads as the empty text).
bool luaval_to_String(lua_State* L, int lo, std::string* outValue, const char* funcName = "");

// True for an absent optional argument, nil, or a userdata of that script type (text with static
// storage, as for luaval_to_object).
bool luaval_is_usertype_or_nil(lua_State* L, int lo, const char* type, int def);

// Tables with named fields.
bool luaval_to_Vec2(lua_State* L, int lo, bolt::Vec2* outValue, const char* funcName = "");
bool luaval_to_Vec3(lua_State* L, int lo, bolt::Vec3* outValue, const char* funcName = "");
bool luaval_to_Vec4(lua_State* L, int lo, bolt::Vec4* outValue, const char* funcName = "");
bool luaval_to_Quaternion(lua_State* L, int lo, bolt::Quaternion* outValue, const char* funcName = "");
bool luaval_to_Size(lua_State* L, int lo, bolt::Size* outValue, const char* funcName = "");
bool luaval_to_Rect(lua_State* L, int lo, bolt::Rect* outValue, const char* funcName = "");
// Text alignments: a number outside the enumeration is an argument error.
bool luaval_to_TextHAlignment(lua_State* L, int lo, bolt::TextHAlignment* outValue);
bool luaval_to_TextVAlignment(lua_State* L, int lo, bolt::TextVAlignment* outValue);
bool luaval_to_Color3B(lua_State* L, int lo, bolt::Color3B* outValue, const char* funcName = "");
bool luaval_to_Color4B(lua_State* L, int lo, bolt::Color4B* outValue, const char* funcName = "");
bool luaval_to_Color4F(lua_State* L, int lo, bolt::Color4F* outValue, const char* funcName = "");
bool luaval_to_BlendFunc(lua_State* L, int lo, bolt::BlendFunc* outValue, const char* funcName = "");
bool luaval_to_PhysicsMaterial(lua_State* L, int lo, bolt::PhysicsShapeMaterial* outValue,
                               const char* funcName = "");
// Every one of the six keys must be present and not nil.
bool luaval_to_AffineTransform(lua_State* L, int lo, bolt::AffineTransform* outValue,
                               const char* funcName = "");
// An array of exactly 16 numbers in storage order.
bool luaval_to_Mat4(lua_State* L, int lo, bolt::Mat4* outValue, const char* funcName = "");
bool luaval_to_FontDefinition(lua_State* L, int lo, bolt::FontDefinition* outValue,
                              const char* funcName = "");
// An array of {x, y} tables. On success *points is a new[] array the caller delete[]s (null for an
// empty table) and *numPoints its length.
bool luaval_to_Vec2Array(lua_State* L, int lo, bolt::Vec2** points, int* numPoints,
                         const char* funcName = "");
// Entries 1 to count of an array of {x, y} tables, appended to *points; false at the first entry
// that is not a point table (a count beyond the table's length among them) and for a count beyond
// the int range. The points grow with the entries read, so a large count costs nothing.
bool luaval_to_Vec2Prefix(lua_State* L, int lo, unsigned int count, std::vector<bolt::Vec2>* points);

// Array tables; elements of other types are skipped.
bool luaval_to_StringVector(lua_State* L, int lo, std::vector<std::string>* outValue,
                            const char* funcName = "");
bool luaval_to_IntVector(lua_State* L, int lo, std::vector<int>* outValue, const char* funcName = "");
bool luaval_to_FloatVector(lua_State* L, int lo, std::vector<float>* outValue, const char* funcName = "");

// Variants: arrays (index 1 not nil) become VECTOR, other tables MAP, strings STRING, booleans
// BOOLEAN, numbers DOUBLE; anything else is left out.
bool luaval_to_Value(lua_State* L, int lo, bolt::Value* outValue, const char* funcName = "");
bool luaval_to_ValueMap(lua_State* L, int lo, bolt::ValueMap* outValue, const char* funcName = "");
bool luaval_to_ValueMapIntKey(lua_State* L, int lo, bolt::ValueMapIntKey* outValue,
                              const char* funcName = "");
bool luaval_to_ValueVector(lua_State* L, int lo, bolt::ValueVector* outValue, const char* funcName = "");
// Stack positions 2 .. argc + 1 (the arguments after the receiver); false for argc 0.
bool luaval_args_to_ValueVector(lua_State* L, int argc, bolt::ValueVector* outValue,
                                const char* funcName = "");

// GL context attributes: {redBits, greenBits, blueBits, alphaBits, depthBits, stencilBits}; a missing
// field keeps the value *outValue holds, and a field that is not a number from 0 to 32 fails the
// conversion.
namespace bolt {
struct GLContextAttrs;
}
bool luaval_to_GLContextAttrs(lua_State* L, int lo, bolt::GLContextAttrs* outValue,
                              const char* funcName = "");
void GLContextAttrs_to_luaval(lua_State* L, const bolt::GLContextAttrs& attrs);

// Writers.
void Vec2_to_luaval(lua_State* L, const bolt::Vec2& vec2);
void Vec3_to_luaval(lua_State* L, const bolt::Vec3& vec3);
void Vec4_to_luaval(lua_State* L, const bolt::Vec4& vec4);
void Quaternion_to_luaval(lua_State* L, const bolt::Quaternion& inValue);
void Size_to_luaval(lua_State* L, const bolt::Size& sz);
void Rect_to_luaval(lua_State* L, const bolt::Rect& rt);
void Color3B_to_luaval(lua_State* L, const bolt::Color3B& cc);
void Color4B_to_luaval(lua_State* L, const bolt::Color4B& cc);
void Color4F_to_luaval(lua_State* L, const bolt::Color4F& cc);
void BlendFunc_to_luaval(lua_State* L, const bolt::BlendFunc& func);
void PhysicsMaterial_to_luaval(lua_State* L, const bolt::PhysicsShapeMaterial& pm);
// A null record pushes nothing.
void PhysicsContactData_to_luaval(lua_State* L, const bolt::PhysicsContactPoints* data);
void AffineTransform_to_luaval(lua_State* L, const bolt::AffineTransform& inValue);
void Mat4_to_luaval(lua_State* L, const bolt::Mat4& mat);
void Vec2Array_to_luaval(lua_State* L, const bolt::Vec2* points, int count);
void FontDefinition_to_luaval(lua_State* L, const bolt::FontDefinition& inValue);
void Uniform_to_luaval(lua_State* L, const bolt::Uniform& uniform);
void VertexAttrib_to_luaval(lua_State* L, const bolt::VertexAttrib& verAttrib);
void MeshVertexAttrib_to_luaval(lua_State* L, const bolt::MeshVertexAttrib& inValue);
void StringVector_to_luaval(lua_State* L, const std::vector<std::string>& inValue);
void Value_to_luaval(lua_State* L, const bolt::Value& inValue);
void ValueVector_to_luaval(lua_State* L, const bolt::ValueVector& inValue);
void ValueMap_to_luaval(lua_State* L, const bolt::ValueMap& inValue);
void ValueMapIntKey_to_luaval(lua_State* L, const bolt::ValueMapIntKey& inValue);

// Engine objects. The reader takes a userdata of the script type (or a subclass), and nil as a null
// object: it is for parameters that take null (lua_binding::luaval_to_required_object is the reader
// for the others). The userdata of an object that is gone (released while the script kept its
// value) is neither: it does not convert, so the call is refused and can say so instead of taking
// it for nil. The writer pushes the object under its most derived registered script class,
// nil for a null object. The reader's type name must be text with static storage (a literal): its
// address keys the interpreter cache.
template <class T>
bool luaval_to_object(lua_State* L, int lo, const char* type, T** ret, const char* funcName = "") {
    if (L == nullptr || ret == nullptr) return false;
    if (lua_type(L, lo) == LUA_TUSERDATA) {
        if (!bolt::lua_binding::userdataIsType(L, lo, type)) return false;
        *ret = static_cast<T*>(bolt::lua_binding::userdataObject(L, lo));
        return *ret != nullptr;
    }
    tolua_Error err;
    if (!tolua_isusertype(L, lo, type, 0, &err)) return false;
    *ret = static_cast<T*>(tolua_tousertype(L, lo, nullptr));
    return true;
}

template <class T>
void object_to_luaval(lua_State* L, const char* type, T* ret) {
    if (L == nullptr) return;
    if (ret == nullptr) {
        lua_pushnil(L);
        return;
    }
    toluafix_push_object(L, static_cast<int>(ret->_ID), &ret->_luaID, static_cast<void*>(ret), type);
}

// TTF configurations. customGlyphs points at a string that the interpreter keeps for as long as it
// runs.
bool luaval_to_TTFConfig(lua_State* L, int lo, bolt::TTFConfig* outValue, const char* funcName = "");
void TTFConfig_to_luaval(lua_State* L, const bolt::TTFConfig& config);

// Ray-cast results (bolt::PhysicsRayCastInfo of the physics library, a template parameter until
// that library exists): {shape, start, ended, contact, normal, fraction}, the shape pushed as a
// "bt.PhysicsShape" object (nil when there is none).
namespace bolt::detail {
void setVec2Field(lua_State* L, const char* key, const bolt::Vec2& point);
void setNumberField(lua_State* L, const char* key, lua_Number value);
}  // namespace bolt::detail

template <class RayCastInfo>
void PhysicsRayCastInfo_to_luaval(lua_State* L, const RayCastInfo& info) {
    if (L == nullptr) return;
    lua_newtable(L);
    lua_pushstring(L, "shape");
    const int top = lua_gettop(L);
    object_to_luaval(L, "bt.PhysicsShape", info.shape);
    // An unregistered class pushes nothing.
    if (lua_gettop(L) == top) lua_pushnil(L);
    lua_rawset(L, -3);
    bolt::detail::setVec2Field(L, "start", info.start);
    bolt::detail::setVec2Field(L, "ended", info.end);
    bolt::detail::setVec2Field(L, "contact", info.contact);
    bolt::detail::setVec2Field(L, "normal", info.normal);
    bolt::detail::setNumberField(L, "fraction", info.fraction);
}
