#pragma once

// What the hand-written core script functions share: the receiver check, the count errors and the
// installation of functions into a class table. Private to the script host.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaGeneratedSupport.h"

namespace bolt {
namespace core_manual {

// The three count-error texts the core functions use; they differ only in their trailing blanks.
constexpr const char* kCountError = lua_binding::kCountErrorNewline;
constexpr const char* kCountErrorSpaced = lua_binding::kCountErrorBlankNewline;
constexpr const char* kCountErrorTrailing = lua_binding::kCountErrorNewlineBlank;

// The number of script arguments after argument 1 (the object or the class table).
inline int argumentCount(lua_State* L) {
    return lua_gettop(L) - 1;
}

// Raises the count error; does not return.
inline int countError(lua_State* L, const char* format, const char* scriptName, int argc, int expected) {
    return luaL_error(L, format, scriptName, argc, expected);
}

// The object a method was called on (the binding frame's receiver test).
using lua_binding::receiver;
using lua_binding::conversionErrorKept;
using lua_binding::raiseKeptConversionError;

// Raises "invalid arguments in function '<nativeName>'"; does not return. The native name is that
// of the binding function, e.g. "lua_bolt_Node_getPosition".
inline int invalidArguments(lua_State* L, const char* nativeName) {
    // An argument did not convert because a table's metamethod raised: that error is the one to see.
    if (conversionErrorKept()) return raiseKeptConversionError(L);
    // The object it is called on is gone: say so rather than blame the function.
    if (lua_binding::isReleasedObject(L, 1)) return lua_binding::raiseReleasedReceiver(L, nativeName);
    char message[160];
    std::snprintf(message, sizeof(message), "invalid arguments in function '%s'", nativeName);
    tolua_Error err{};
    tolua_error(L, message, &err);
    return 0;
}

// A script number as an int, truncated toward zero; NaN and values beyond the range give the
// fallback instead of an undefined conversion.
inline bool toIntChecked(double value, int* out) {
    if (std::isnan(value) || value <= -2147483649.0 || value >= 2147483648.0) return false;
    *out = static_cast<int>(value);
    return true;
}

// A script number as an unsigned 32-bit value, wrapping as a 64-bit integer does; 0 for NaN and
// values beyond the 64-bit range.
inline uint32_t toUInt32(double value) {
    if (std::isnan(value) || value <= -9223372036854775808.0 || value >= 9223372036854775808.0) return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

// Stores the functions raw in the class table registered under the script type name; a class that
// is not registered gets nothing.
inline void setClassFunctions(lua_State* L, const char* scriptType, const luaL_Reg* functions, size_t count) {
    lua_binding::installClassFunctions(L, scriptType, functions, count);
}

template <size_t N>
void setClassFunctions(lua_State* L, const char* scriptType, const luaL_Reg (&functions)[N]) {
    setClassFunctions(L, scriptType, functions, N);
}

// The groups of core functions, installed by lua_bolt_open_core_manual in this order.
void openRefFunctions(lua_State* L);  // LuaRefManual.cpp
void openNodeFunctions(lua_State* L);
void openSceneFunctions(lua_State* L);
void openLayerInputFunctions(lua_State* L);  // LuaLayerInputManual.cpp
void openSchedulerFunctions(lua_State* L);
void openActionManagerFunctions(lua_State* L);
void openEventListenerFunctions(lua_State* L);   // LuaEventListenerManual.cpp
void openScriptListenerFunctions(lua_State* L);  // LuaEventListenerManual.cpp

// LuaMenuActionManual.cpp
void openMenuItemFunctions(lua_State* L);
void openMenuItemConstructors(lua_State* L);
void openMenuFunctions(lua_State* L);
void openActionConstructors(lua_State* L);
void openLayerMultiplexFunctions(lua_State* L);
void openActionReverseFunctions(lua_State* L);
void openOrbitCameraFunctions(lua_State* L);

// LuaDrawingManual.cpp
void openDrawNodeFunctions(lua_State* L);
void openSpriteBlendFunctions(lua_State* L);
void openGLProgramFunctions(lua_State* L);
void openTextureFunctions(lua_State* L);
void openSpriteBatchNodeFunctions(lua_State* L);
void openEffectBlendFunctions(lua_State* L);
void openLabelFunctions(lua_State* L);
void openGLProgramStateFunctions(lua_State* L);
void openTextureCacheFunctions(lua_State* L);
// LuaTileMapManual.cpp
void openTileMapFunctions(lua_State* L);

// LuaUtilityManual.cpp
void openFileUtilsFunctions(lua_State* L);
void openUserDefaultFunctions(lua_State* L);
void openConsoleFunctions(lua_State* L);
void openApplicationFunctions(lua_State* L);
void openGLViewFunctions(lua_State* L);
void openCameraFunctions(lua_State* L);

}  // namespace core_manual
}  // namespace bolt
