#include "bolt/scripting/lua-bindings/host/LuaGeneratedSupport.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/WarnedNames.h"

namespace bolt::lua_binding {

namespace {

constexpr const char* kReleasedAdvice =
    "was already released, as nothing kept it: to use an object after the frame that made it, retain() it or add "
    "it to the scene";

// The script type of the userdata at lo, as tolua++ names it.
std::string typeNameOf(lua_State* L, int lo) {
    tolua_typename(L, lo);
    const char* name = lua_tostring(L, -1);
    std::string text = name != nullptr ? name : "userdata";
    lua_pop(L, 1);
    return text;
}

// What the script gave: its type, a number with its value, an object with its class.
std::string describeGiven(lua_State* L, int lo) {
    switch (lua_type(L, lo)) {
        case LUA_TNONE:
            return "no value";
        case LUA_TNUMBER: {
            const lua_Number value = lua_tonumber(L, lo);
            char text[48];
            // NaN's sign would print as "-nan" on some machines and "nan" on others.
            std::snprintf(text, sizeof text, "number %.14g", value == value ? value : std::fabs(value));
            return text;
        }
        case LUA_TUSERDATA:
            return typeNameOf(L, lo);
        default:
            return lua_typename(L, lua_type(L, lo));
    }
}

// Raises the argument error of a call whose conversions failed; does not return. Everything with a
// destructor is gone before the raise.
int raiseConversionFailure(lua_State* L, const WrapperInfo& info, const CallContext& call) {
    char message[768];
    {
        const int lo = call.refusedAt;
        if (isReleasedObject(L, lo)) {
            std::snprintf(message, sizeof message, "%s argument #%d: this %s %s", info.scriptName, lo,
                          typeNameOf(L, lo).c_str(), kReleasedAdvice);
        } else {
            std::string wanted;
            for (int i = 0; i < call.wantedCount; ++i) {
                if (i > 0) wanted += " or ";
                wanted += call.wanted[i];
            }
            std::snprintf(message, sizeof message, "%s argument #%d: %s expected, got %s", info.scriptName, lo,
                          wanted.c_str(), describeGiven(L, lo).c_str());
        }
    }
    return luaL_error(L, "%s", message);
}

// The invalid-receiver error: the released-object one for an object that is gone.
int raiseReceiverError(lua_State* L, const WrapperInfo& info) {
    if (isReleasedObject(L, 1)) return raiseReleasedReceiver(L, info.scriptName);
    return luaL_error(L, "invalid arguments in function '%s'", info.bindingName);
}

// The one frame of both body shapes. A generated body that converted everything called the engine:
// no error can be kept then, and only a failed call looks for one. A body of the older shape may
// go on after a failed conversion, so it is looked for after every call of those.
template <bool kGenerated, class Invoke>
int runWrapper(lua_State* L, const WrapperInfo& info, Invoke invoke) {
    const bool silent = info.style == WrapperStyle::Silent;
    forgetConversionError();
    CallContext call(&info, lua_gettop(L) - 1, enterCall(__builtin_frame_address(0)));
    if (info.selfType != nullptr) {
        call.self = receiverObject(L, info.selfType);
        if (call.self == nullptr) {
            if (silent) return 0;
            return raiseReceiverError(L, info);
        }
        // Held before any argument is converted: a table's metamethod may let go of it.
        if (info.heldReceiver != nullptr) {
            holdReceiver(call.frame, info.heldReceiver(call.self));
        } else if (info.holdOwners != nullptr) {
            info.holdOwners(call.frame, call.self);
        }
    }
    int results = 0;
    char message[512];
    message[0] = '\0';
    bool threw = false;
    try {
        results = invoke(call);
    } catch (const std::exception& e) {
        std::snprintf(message, sizeof(message), "%s", e.what());
        threw = true;
    } catch (...) {
        std::snprintf(message, sizeof(message), "unknown native exception");
        threw = true;
    }
    // Errors are raised here, after every native object of the call is gone and what the call held
    // let go: the interpreter unwinds with longjmp and would skip their destructors. That includes
    // a script error that a table argument's metamethod raised while the body converted arguments:
    // the readers keep it instead of letting it unwind through the body.
    leaveCall(call.frame);
    if (threw) return luaL_error(L, "native exception: %s", message);
    if ((!kGenerated || results < 0) && conversionErrorKept()) return raiseKeptConversionError(L);
    if (results >= 0) return results;
    if (silent) return 0;
    if (call.refusedAt > 0) return raiseConversionFailure(L, info, call);
    if (results == kInvalidArguments) {
        return luaL_error(L, "invalid arguments in function '%s'", info.bindingName);
    }
    return luaL_error(L, info.countFormat, info.scriptName, call.argc, call.expected);
}

}  // namespace

// A registered class's userdata whose object pointer was emptied when the object died.
bool isReleasedObject(lua_State* L, int lo) {
    if (lua_type(L, lo) != LUA_TUSERDATA || userdataObject(L, lo) != nullptr) return false;
    if (!lua_getmetatable(L, lo)) return false;
    lua_pop(L, 1);
    return true;
}

int raiseReleasedReceiver(lua_State* L, const char* name) {
    char message[512];
    {
        std::snprintf(message, sizeof message, "%s: the %s it is called on %s", name, typeNameOf(L, 1).c_str(),
                      kReleasedAdvice);
    }
    return luaL_error(L, "%s", message);
}

int callWrapper(lua_State* L, const WrapperInfo& info, WrapperBody body) {
    return runWrapper<true>(L, info, [L, body](CallContext& call) { return body(L, call); });
}

int callWrapper(lua_State* L, const WrapperInfo& info, PlainWrapperBody body) {
    return runWrapper<false>(
        L, info, [L, body](CallContext& call) { return body(L, call.self, call.argc, &call.expected); });
}

void CallContext::warnNil(lua_State* L, int lo) const {
    warnScriptMistake(L, "%s: argument #%d is nil, so the call does nothing", info->scriptName, lo);
}

void warnScriptMistake(lua_State* L, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    luaL_where(L, 1);
    const char* where = lua_tostring(L, -1);
    std::string line = where != nullptr ? where : "";
    lua_pop(L, 1);
    line += text;
    // One line for each place in the script and mistake, not one a frame.
    thread_local WarnedNames warned{256};
    if (!warned.firstTime(line)) return;
    printLogAt(LogLevel::Warning, "%s", line.c_str());
}

int raiseArgumentTypeError(lua_State* L, const char* scriptName, int lo, const char* wanted) {
    if (conversionErrorKept()) return raiseKeptConversionError(L);
    WrapperInfo info{"", scriptName, nullptr, kMemberCountError, WrapperStyle::Checked};
    CallContext call(&info, lua_gettop(L) - 1, CallFrame{});
    call.refuse(lo, wanted);
    return raiseConversionFailure(L, info, call);
}

const char* scriptTypeNameOf(const std::type_info& dynamicType, const char* declaredType) {
    auto found = scriptTypeNameByTypeId.find(dynamicType.name());
    return found != scriptTypeNameByTypeId.end() ? found->second.c_str() : declaredType;
}

}  // namespace bolt::lua_binding
