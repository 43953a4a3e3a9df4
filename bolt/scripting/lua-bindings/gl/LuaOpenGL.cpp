/*
 * Carries script calls to the bodies in the declarative function lists. setFunctions stores each
 * entry as a closure holding the entry's address; a call enters dispatchUpvalue, which lets
 * dispatch test the arguments and run the body, then raises any error a table read left behind.
 * The number, table and buffer helpers serve those bodies. lua_bolt_open_opengl_manual builds the
 * script tables, each filled while it is on top of the stack.
 */
#include "bolt/scripting/lua-bindings/gl/LuaOpenGL.h"

#include <cstring>

#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/gl/LuaOpenGLDetail.h"

namespace bolt::lua_opengl {

namespace {

int dispatchUpvalue(lua_State* L) {
    const auto* function = static_cast<const ScriptFunction*>(lua_touserdata(L, lua_upvalueindex(1)));
    // An error kept from earlier work would otherwise be raised as if this call had caused it.
    lua_binding::forgetConversionError();
    const int results = dispatch(L, *function);
    // A table argument's metamethod raised while the body read it: the reader kept the error, and
    // it is raised here, where nothing of the body is alive.
    if (lua_binding::conversionErrorKept()) return lua_binding::raiseKeptConversionError(L);
    return results;
}

}  // namespace

int dispatch(lua_State* L, const ScriptFunction& function) {
    tolua_Error err;
    // The index moves once per letter and not for the '|'. With "tffu|ff", arguments 1 to 4 are
    // required, 5 and 6 may be missing, and the test after the loop refuses a seventh.
    int index = 1;
    int optional = 0;
    for (const char* letter = function.letters; *letter != '\0'; ++letter) {
        if (*letter == '|') {
            optional = 1;
            continue;
        }
        bool passed = false;
        switch (*letter) {
            case 'b':
                passed = tolua_isboolean(L, index, optional, &err) != 0;
                break;
            case 's':
                passed = tolua_isstring(L, index, optional, &err) != 0;
                break;
            case 't':
                passed = tolua_istable(L, index, optional, &err) != 0;
                break;
            default:  // u, i, l, f
                passed = tolua_isnumber(L, index, optional, &err) != 0;
                break;
        }
        if (!passed) return lua_binding::raiseArgumentError(L, function.label, &err);
        ++index;
    }
    if (!tolua_isnoobj(L, index, &err)) return lua_binding::raiseArgumentError(L, function.label, &err);
    return function.body(L);
}

void setFunctions(lua_State* L, const ScriptFunction* functions, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        lua_pushstring(L, functions[i].name);
        lua_pushlightuserdata(L, const_cast<ScriptFunction*>(&functions[i]));
        lua_pushcclosure(L, dispatchUpvalue, 1);
        lua_rawset(L, -3);
    }
}

// The range test is negated so that NaN, which fails both comparisons, gives 0 too.
int64_t toInt64(lua_Number n) {
    // Out of range, the conversion would be undefined; such numbers mean nothing to GL anyway.
    if (!(n > -9.2e18 && n < 9.2e18)) return 0;
    return static_cast<int64_t>(n);
}

// The table index must be absolute, because the key pushed first shifts relative ones. A failed
// read is not reported here; dispatchUpvalue raises the kept error later.
lua_Number tableNumber(lua_State* L, int tableIndex, lua_Integer k) {
    lua_pushinteger(L, k);
    lua_binding::readTableField(L, tableIndex);
    const lua_Number value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

void* scratch(lua_State* L, int64_t bytes, const char* label) {
    if (bytes < 0) bytes = 0;
    if (bytes > kMaxScratchBytes) {
        // luaL_error jumps out and does not return, so callers must not hold C++ objects that need
        // a destructor.
        luaL_error(L, "error in function '%s': a buffer of %f bytes is too large", label,
                   static_cast<double>(bytes));
        return nullptr;
    }
    // One byte at least, so an empty request still gives a pointer to real memory.
    const size_t size = bytes == 0 ? 1 : static_cast<size_t>(bytes);
    void* buffer = lua_newuserdata(L, size);
    std::memset(buffer, 0, size);
    return buffer;
}

std::vector<std::string> splitExtensionNames(const char* text, size_t length) {
    std::vector<std::string> names;
    if (text == nullptr) return names;
    forEachExtensionName(text, length,
                         [&](const char* name, size_t size) { names.emplace_back(name, size); });
    return names;
}

}  // namespace bolt::lua_opengl

int lua_bolt_open_opengl_manual(lua_State* L) {
    using namespace bolt::lua_opengl;
    if (L == nullptr) return 0;
    tolua_open(L);
    tolua_usertype(L, "bt.GLNode");
    tolua_module(L, "bt", 0);
    tolua_beginmodule(L, "bt");
    openGLNodeClass(L);
    openDrawPrimitivesModule(L);
    tolua_endmodule(L);

    // "bt" has been closed by now, so the globals table is on top again and "gl" becomes a global
    // rather than a member of "bt".
    tolua_module(L, "gl", 0);
    tolua_beginmodule(L, "gl");
    fillGLTable(L);
    tolua_endmodule(L);
    return 1;
}
