#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/Ref.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaInterpreterCache.h"

namespace bolt::lua_binding {

namespace {

// A receiver held by a call frame, with the frame's native address.
struct HeldReceiver {
    Ref* object;
    std::uintptr_t frame;
};

// The receivers held by the calls running on this thread, innermost last. Made once and never
// freed: a hold that a script error left behind stays reachable until a later call lets it go.
std::vector<HeldReceiver>& heldReceivers() {
    thread_local std::vector<HeldReceiver>* held = nullptr;
    if (held == nullptr) held = new std::vector<HeldReceiver>();
    return *held;
}

// Lets go of the innermost hold. Taken off the list first: the release may free the object, and
// its destructor may call scripts, which run bound methods of their own.
void releaseInnermost(std::vector<HeldReceiver>& held) {
    Ref* object = held.back().object;
    held.pop_back();
    object->release();
}

// The second upvalue of a hand-written function of a class held through its owners.
struct OwnedReceiver {
    const char* type;
    OwnerHold hold;
};

// The frame of every hand-written function (pushHandWrittenFunction): the function is the closure's
// first upvalue, its receiver type (or, for a class held through its owners, an OwnedReceiver) the
// second.
template <bool kOwned>
int callHandWritten(lua_State* L) {
    const auto function = reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(1)));
    const CallFrame frame = enterCall(__builtin_frame_address(0));
    forgetConversionError();
    if constexpr (kOwned) {
        const auto* owned = static_cast<const OwnedReceiver*>(lua_touserdata(L, lua_upvalueindex(2)));
        if (lua_type(L, 1) == LUA_TUSERDATA && userdataIsType(L, 1, owned->type)) {
            if (void* object = userdataObject(L, 1)) owned->hold(frame, object);
        }
    } else {
        const auto* receiverType = static_cast<const char*>(lua_touserdata(L, lua_upvalueindex(2)));
        if (lua_type(L, 1) == LUA_TUSERDATA && userdataIsType(L, 1, receiverType)) {
            // An engine object's userdata holds it as its own class, whose first base is Ref (the
            // push reads its class through a Ref pointer the same way).
            if (void* object = userdataObject(L, 1)) holdReceiver(frame, static_cast<Ref*>(object));
        }
    }
    const int results = function(L);
    leaveCall(frame);
    // A table argument's metamethod raised while the function converted it: the reader kept the
    // error, and it is raised here, where nothing of the function is alive.
    if (conversionErrorKept()) return raiseKeptConversionError(L);
    return results;
}

}  // namespace

CallFrame enterCall(const void* address) {
    std::vector<HeldReceiver>& held = heldReceivers();
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    // The native stack grows down: every call still running holds from a frame above this one, so
    // a hold from this frame's address or below is one a script error left behind.
    while (!held.empty() && held.back().frame <= at) releaseInnermost(held);
    return CallFrame{held.size(), address, &held};
}

void holdReceiver(const CallFrame& frame, Ref* receiver) {
    if (receiver == nullptr || receiver->getReferenceCount() == 0) return;
    receiver->retain();
    static_cast<std::vector<HeldReceiver>*>(frame.holds)
        ->push_back({receiver, reinterpret_cast<std::uintptr_t>(frame.address)});
}

void leaveCall(const CallFrame& frame) {
    auto& held = *static_cast<std::vector<HeldReceiver>*>(frame.holds);
    while (held.size() > frame.mark) releaseInnermost(held);
}

void letGoOfEndedCalls(const void* address) {
    std::vector<HeldReceiver>& held = heldReceivers();
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    // As in enterCall: the holds of the calls still running are further out than this frame.
    while (!held.empty() && held.back().frame <= at) releaseInnermost(held);
}

namespace {

// pcall as the base library has it, letting go of what failed calls inside it held. The function
// is called from here, with no function of ours between: one C level, and what the called
// function sees of its caller (debug.getinfo's name, error levels, tracebacks) is what it sees
// under the library's pcall.
int engineProtectedCall(lua_State* L) {
    luaL_checkany(L, 1);
    const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    letGoOfEndedCalls(__builtin_frame_address(0));
    lua_pushboolean(L, status == 0);
    lua_insert(L, 1);
    return lua_gettop(L);
}

// xpcall likewise: the function with no arguments, the handler below it.
int engineHandledCall(lua_State* L) {
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_insert(L, 1);
    const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
    letGoOfEndedCalls(__builtin_frame_address(0));
    lua_pushboolean(L, status == 0);
    lua_replace(L, 1);
    return lua_gettop(L);
}

// What stands for an xpcall's message handler when the error passes it by: the message, unchanged.
int passMessageOn(lua_State* L) {
    lua_settop(L, 1);
    return 1;
}

// Replaces the global function `name` when the base library set it.
void replaceGlobal(lua_State* L, const char* name, lua_CFunction function) {
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    const bool present = lua_isfunction(L, -1);
    lua_pop(L, 1);
    if (!present) return;
    lua_pushcfunction(L, function);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

}  // namespace

int protectedCall(lua_State* L, int argumentCount, int resultCount, int handlerIndex) {
    const int status = lua_pcall(L, argumentCount, resultCount, handlerIndex);
    // Also what failed calls caught inside by a protected call of C code left behind.
    letGoOfEndedCalls(__builtin_frame_address(0));
    return status;
}

void passMessageHandlerBy(lua_State* L) {
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar) != 0; ++level) {
        lua_getinfo(L, "f", &ar);
        const lua_CFunction function = lua_tocfunction(L, -1);
        lua_pop(L, 1);
        if (function == engineProtectedCall) return;  // the error ends there, with no handler
        if (function == engineHandledCall) {
            // The handler is the first value of xpcall's frame, where its lua_pcall looks for it.
            lua_pushcfunction(L, passMessageOn);
            lua_setlocal(L, &ar, 1);
            return;
        }
    }
}

void installProtectedCalls(lua_State* L) {
    if (L == nullptr) return;
    replaceGlobal(L, "pcall", engineProtectedCall);
    replaceGlobal(L, "xpcall", engineHandledCall);
}

void pushHandWrittenFunction(lua_State* L, lua_CFunction function, int upvalues, const char* receiverType,
                             OwnerHold ownerHold) {
    // Below the function's own upvalues, so that they keep their order.
    lua_pushlightuserdata(L, reinterpret_cast<void*>(function));
    lua_insert(L, -1 - upvalues);
    if (ownerHold == nullptr) {
        lua_pushlightuserdata(L, const_cast<char*>(receiverType));
        lua_insert(L, -1 - upvalues);
        lua_pushcclosure(L, callHandWritten<false>, upvalues + 2);
        return;
    }
    // A class held through its owners has a frame of its own, so that the others' pays nothing.
    new (lua_newuserdata(L, sizeof(OwnedReceiver))) OwnedReceiver{receiverType, ownerHold};
    lua_insert(L, -1 - upvalues);
    lua_pushcclosure(L, callHandWritten<true>, upvalues + 2);
}

namespace {

// The registry key of the table from script type to owner hold.
char ownerHoldsKey;

}  // namespace

void recordOwnerHold(lua_State* L, const char* scriptType, OwnerHold hold) {
    if (L == nullptr || scriptType == nullptr || hold == nullptr) return;
    lua_pushlightuserdata(L, &ownerHoldsKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, &ownerHoldsKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushstring(L, scriptType);
    lua_pushlightuserdata(L, reinterpret_cast<void*>(hold));
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

OwnerHold ownerHoldOf(lua_State* L, const char* scriptType) {
    if (L == nullptr || scriptType == nullptr) return nullptr;
    lua_pushlightuserdata(L, &ownerHoldsKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    OwnerHold hold = nullptr;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, scriptType);
        hold = reinterpret_cast<OwnerHold>(lua_touserdata(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return hold;
}

int openModule(lua_State* L, std::initializer_list<OpenStep> steps) {
    if (L == nullptr) return 1;
    lua_getfield(L, LUA_GLOBALSINDEX, "_G");
    if (lua_istable(L, -1)) {
        const int top = lua_gettop(L);
        for (OpenStep step : steps) {
            if (step == nullptr) continue;
            step(L);
            // A step leaves "_G" on top for the next one, whatever it pushed.
            lua_settop(L, top);
        }
    }
    lua_pop(L, 1);
    return 1;
}

void installClassFunctions(lua_State* L, const char* scriptType, const luaL_Reg* functions, size_t count) {
    if (L == nullptr || scriptType == nullptr) return;
    // A class whose objects live as long as their owners holds those (their hold tests for the
    // class's own type); any other holds its counted receiver.
    const OwnerHold ownerHold = ownerHoldOf(L, scriptType);
    const char* receiverType = ownerHold != nullptr ? scriptType : kCountedScriptType;
    lua_pushstring(L, scriptType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        for (size_t i = 0; i < count; ++i) {
            if (functions[i].name == nullptr || functions[i].func == nullptr) continue;
            lua_pushstring(L, functions[i].name);
            pushHandWrittenFunction(L, functions[i].func, 0, receiverType, ownerHold);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
}

void installClassConstants(lua_State* L, const char* scriptType, const NamedConstant* constants,
                           size_t count) {
    if (L == nullptr || scriptType == nullptr) return;
    lua_pushstring(L, scriptType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        for (size_t i = 0; i < count; ++i) {
            lua_pushstring(L, constants[i].name);
            lua_pushnumber(L, constants[i].value);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
}

// tolua++'s own type test also lets nil through, hence the userdata test first. The test itself
// hashes the type names on every call (and two more for an object of a subclass); its answer
// depends only on the metatable and the type, so the interpreter cache remembers each yes.
void* argumentObject(lua_State* L, int lo, const char* type) {
    // One call answers both whether it is a userdata and where its box is; only a light userdata
    // holding null needs the type test.
    void* box = lua_touserdata(L, lo);
    if (box == nullptr && !lua_isuserdata(L, lo)) return nullptr;
    if (!userdataIsType(L, lo, type)) return nullptr;
    return box != nullptr ? *static_cast<void**>(box) : nullptr;
}

void* receiverObject(lua_State* L, const char* type) {
    return argumentObject(L, 1, type);
}

int raiseArgumentError(lua_State* L, const char* bindingName, tolua_Error* err) {
    // The conversion failed because a table's metamethod raised: that error is the one to see.
    if (conversionErrorKept()) return raiseKeptConversionError(L);
    char message[256];
    std::snprintf(message, sizeof(message), "#ferror in function '%s'.", bindingName);
    tolua_error(L, message, err);
    return 0;
}

int raiseInvalidSelf(lua_State* L, const char* bindingName) {
    if (conversionErrorKept()) return raiseKeptConversionError(L);
    char message[256];
    std::snprintf(message, sizeof(message), "invalid 'self' in function '%s'", bindingName);
    tolua_error(L, message, nullptr);
    return 0;
}

void logInvalidNativeObject(const char* file, int line, const char* function) {
    bolt::printLog("lua: ERROR: File %s: Line: %d, Function: %s", file ? file : "", line,
                   function ? function : "");
    bolt::printLog("Invalid Native Object");
}

}  // namespace bolt::lua_binding
