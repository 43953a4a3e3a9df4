// The opener of the older script classes, the value classes "BTPoint", "BTRect" and "BTSize" (whose
// constructors give the plain tables the current bindings use) and the global matrix-stack
// functions.

#include "bolt/director/DeprecatedMatrixStack.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/deprecated/LuaDeprecated.h"
#include "bolt/scripting/lua-bindings/deprecated/LuaDeprecatedDetail.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

namespace bolt::lua_deprecated {

namespace {

float floatArg(lua_State* L, int lo) {
    return static_cast<float>(tolua_tonumber(L, lo, 0));
}

// The class table at 1, then count numbers, then nothing.
bool testValueArguments(lua_State* L, const char* type, int count, tolua_Error* err) {
    if (!tolua_isusertable(L, 1, type, 0, err)) return false;
    for (int lo = 2; lo < 2 + count; ++lo) {
        if (!tolua_isnumber(L, lo, 0, err)) return false;
    }
    return tolua_isnoobj(L, 2 + count, err) != 0;
}

// The constructor with coordinates, else the one without; the error names "new" whichever of the
// three names was called.
template <int Count, void (*Push)(lua_State*, const lua_Number*)>
int constructValue(lua_State* L, const char* type) {
    tolua_Error err;
    if (testValueArguments(L, type, Count, &err)) {
        lua_Number values[Count];
        for (int i = 0; i < Count; ++i) values[i] = floatArg(L, 2 + i);
        Push(L, values);
        return 1;
    }
    if (testValueArguments(L, type, 0, &err)) {
        const lua_Number zeros[Count] = {};
        Push(L, zeros);
        return 1;
    }
    return lua_binding::raiseArgumentError(L, "new", &err);
}

void pushPoint(lua_State* L, const lua_Number* v) {
    Vec2_to_luaval(L, Vec2(static_cast<float>(v[0]), static_cast<float>(v[1])));
}
void pushRect(lua_State* L, const lua_Number* v) {
    Rect_to_luaval(L, Rect(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                           static_cast<float>(v[3])));
}
void pushSize(lua_State* L, const lua_Number* v) {
    Size_to_luaval(L, Size(static_cast<float>(v[0]), static_cast<float>(v[1])));
}

int newPoint(lua_State* L) {
    return constructValue<2, pushPoint>(L, "BTPoint");
}
int newRect(lua_State* L) {
    return constructValue<4, pushRect>(L, "BTRect");
}
int newSize(lua_State* L) {
    return constructValue<2, pushSize>(L, "BTSize");
}

// No value of the class is ever made as a userdata; the collector is there for the class's shape.
int collectPoint(lua_State* L) {
    delete lua_binding::receiver<Vec2>(L, "BTPoint");
    return 0;
}

void registerValueClass(lua_State* L, const char* type, lua_CFunction constructor, lua_CFunction collector) {
    tolua_usertype(L, type);
    toluafix_cclass(L, type, type, "", collector);
    tolua_beginmodule(L, type);
    // Called on the class and making plain tables: there is no object to hold.
    for (const char* name : {"new", "new_local", ".call"}) tolua_function(L, name, constructor);
    tolua_endmodule(L);
}

int scriptPushMatrix(lua_State* L) {
    tolua_Error err;
    if (!tolua_isnoobj(L, 1, &err)) return lua_binding::raiseArgumentError(L, "kmGLPushMatrix", &err);
    kmGLPushMatrix();
    return 0;
}

int scriptPopMatrix(lua_State* L) {
    tolua_Error err;
    if (!tolua_isnoobj(L, 1, &err)) return lua_binding::raiseArgumentError(L, "kmGLPopMatrix", &err);
    kmGLPopMatrix();
    return 0;
}

int scriptTranslatef(lua_State* L) {
    tolua_Error err;
    if (!tolua_isnumber(L, 1, 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnumber(L, 3, 0, &err) ||
        !tolua_isnoobj(L, 4, &err)) {
        return lua_binding::raiseArgumentError(L, "kmGLTranslatef", &err);
    }
    kmGLTranslatef(floatArg(L, 1), floatArg(L, 2), floatArg(L, 3));
    return 0;
}

// Element k of the table is element k - 1 of the matrix in memory order; missing elements keep the
// identity's values. Every element is tested, but only the matrix's 16 are stored.
int scriptLoadMatrix(lua_State* L) {
    tolua_Error err;
    if (!tolua_istable(L, 1, 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        return lua_binding::raiseArgumentError(L, "kmGLLoadMatrix", &err);
    }
    float elements[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int length = static_cast<int>(lua_objlen(L, 1));
    for (int k = 1; k <= length; ++k) {
        lua_pushnumber(L, k);
        if (!lua_binding::readTableField(L, 1)) return lua_binding::raiseKeptConversionError(L);
        if (!tolua_isnumber(L, -1, 0, &err)) {
            // The element stays on the stack so that the message names its type.
            return lua_binding::raiseArgumentError(L, "kmGLLoadMatrix", &err);
        }
        if (k <= 16) elements[k - 1] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    Mat4 matrix;
    for (int i = 0; i < 16; ++i) matrix.m[i] = elements[i];
    kmGLLoadMatrix(matrix);
    return 0;
}

}  // namespace

}  // namespace bolt::lua_deprecated

int lua_bolt_open_deprecated_classes(lua_State* L) {
    using namespace bolt::lua_deprecated;
    if (L == nullptr) return 0;
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    registerValueClass(L, "BTPoint", newPoint, collectPoint);
    registerValueClass(L, "BTRect", newRect, nullptr);
    registerValueClass(L, "BTSize", newSize, nullptr);
    registerContainerClasses(L);
    registerLabelClasses(L);
    // Global functions: no receiver to hold.
    tolua_function(L, "kmGLPushMatrix", scriptPushMatrix);
    tolua_function(L, "kmGLTranslatef", scriptTranslatef);
    tolua_function(L, "kmGLPopMatrix", scriptPopMatrix);
    tolua_function(L, "kmGLLoadMatrix", scriptLoadMatrix);
    tolua_endmodule(L);
    return 0;
}
