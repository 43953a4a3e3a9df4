#pragma once

// What the "gl", "bt.GLNode" and "bt.DrawPrimitives" functions share: each is one line of a
// declarative list (script name, error label, argument letters, body), and one dispatcher tests
// the arguments by their letters before the body runs.
//
// Argument letters: u unsigned 32-bit, i signed 32-bit, l signed 64-bit, f float, b boolean,
// s string, t table (all tested as tolua++ tests them: a numeric string is a number, nil passes
// the string and boolean tests). A '|' makes the letters after it optional: they may be left out
// at the end of the call.
//
// Bodies run after the tests passed. Their buffers are interpreter userdata, so a script error
// raised halfway (a table element's metamethod, a buffer too large) leaks nothing and jumps over
// no C++ destructor.

#include <cstddef>
#include <cstdint>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

namespace bolt::lua_opengl {

struct ScriptFunction {
    const char* name;     // the script's name of the function
    const char* label;    // the name in its argument-error text
    const char* letters;  // its arguments, see above
    lua_CFunction body;
};

// Tests the arguments against the letters, raises the entry's argument error on the first failed
// test, else runs the body.
int dispatch(lua_State* L, const ScriptFunction& function);

// Sets each function into the table on top of the stack under its script name, as a closure that
// dispatches it. The entries must outlive the interpreter (static tables).
void setFunctions(lua_State* L, const ScriptFunction* functions, size_t count);

template <size_t N>
void setFunctions(lua_State* L, const ScriptFunction (&functions)[N]) {
    setFunctions(L, functions, N);
}

// Script numbers as GL parameters: truncated toward zero; values beyond 64 bits (and NaN) give 0.
int64_t toInt64(lua_Number n);
inline uint32_t toUInt32(lua_Number n) {
    return static_cast<uint32_t>(toInt64(n));
}
inline int32_t toInt32(lua_Number n) {
    return static_cast<int32_t>(static_cast<uint32_t>(toInt64(n)));
}

inline lua_Number numberArgument(lua_State* L, int index) {
    return tolua_tonumber(L, index, 0);
}
inline uint32_t argU(lua_State* L, int index) {
    return toUInt32(numberArgument(L, index));
}
inline int32_t argI(lua_State* L, int index) {
    return toInt32(numberArgument(L, index));
}
inline int64_t argL(lua_State* L, int index) {
    return toInt64(numberArgument(L, index));
}
inline float argF(lua_State* L, int index) {
    return static_cast<float>(numberArgument(L, index));
}
inline bool argB(lua_State* L, int index) {
    return lua_toboolean(L, index) != 0;
}
// Null for nil (which passes the string test).
inline const char* argS(lua_State* L, int index) {
    return lua_tostring(L, index);
}

// Element k (from 1) of the table at the index, read as tolua++ reads fields (metamethods run);
// anything that is not a number reads 0.
lua_Number tableNumber(lua_State* L, int tableIndex, lua_Integer k);

// The most a buffer built for one call may hold; a larger request is a script error.
constexpr int64_t kMaxScratchBytes = int64_t(256) << 20;

// A zero-filled buffer of at least `bytes` bytes (at least 1), owned by the interpreter and left
// on the stack; raises a script error naming the label when it would be larger than
// kMaxScratchBytes. Negative sizes count as 0.
void* scratch(lua_State* L, int64_t bytes, const char* label);

// Calls emit(start, length) for each name of GL's extension text (see splitExtensionNames).
template <class Emit>
void forEachExtensionName(const char* text, size_t length, Emit&& emit) {
    size_t start = 0;
    size_t i = 0;
    while (i <= length) {
        if (i == length || text[i] == ' ' || text[i] == ',') {
            emit(text + start, i - start);
            start = i + 1;
            // The character right after a separator is never taken as one.
            i += 2;
        } else {
            ++i;
        }
    }
}

// The parts of lua_bolt_open_opengl_manual, each run with the table it fills on top of the stack:
// the class "GLNode" and the module "DrawPrimitives" inside "bt", and the functions of "gl".
void openGLNodeClass(lua_State* L);
void openDrawPrimitivesModule(lua_State* L);
void fillGLTable(lua_State* L);

}  // namespace bolt::lua_opengl
