#pragma once

// What every script binding area shares: the shape of a module opener, the installation of
// hand-written functions and constants into a registered class, the error texts of bindings and the
// event records native callbacks hand to the script engine. An area opener looks like
//
//     int lua_bolt_open_ui_module(lua_State* L) {
//         return bolt::lua_binding::openModule(L, {lua_bolt_bind_ui, lua_bolt_open_ui_manual});
//     }
//
// and an area's hand-written functions are installed with installClassFunctions.

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <type_traits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "bolt/director/script/ScriptEngineProtocol.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"

namespace bolt {

class Ref;

// The record a native callback hands to LuaEngine::handleScriptEvent: the object whose handler is
// wanted and a pointer to the event's value.
using HandlerEventData = BasicScriptData;
// The record of the common event (handler id, event name, source object and its script type).
using CommonEventData = ScriptCommonData;

namespace lua_binding {

// Wrong-count texts of the binding areas; each area uses the variant its functions always used.
inline constexpr const char* kCountErrorBlankNewline =
    "%s has wrong number of arguments: %d, was expecting %d \n";
inline constexpr const char* kCountErrorNewlineBlank =
    "%s has wrong number of arguments: %d, was expecting %d\n ";
inline constexpr const char* kCountErrorNewline = "%s has wrong number of arguments: %d, was expecting %d\n";
inline constexpr const char* kCountErrorPlain = "%s has wrong number of arguments: %d, was expecting %d";
inline constexpr const char* kRegisterHandlerCountError =
    "'registerScriptHandler' has wrong number of arguments: %d, was expecting %d\n";

// A step of a module opener: a generated registration or a hand-written addition.
using OpenStep = int (*)(lua_State* L);

// Pushes the global "_G"; when it is a table, runs the steps in order with it on top; pops it.
// Returns 1. Nothing is registered when "_G" is not a table.
int openModule(lua_State* L, std::initializer_list<OpenStep> steps);

// Stores the functions raw into the class table registered under the script type name (text with
// static storage), replacing functions of the same names (the generated ones among them). A class
// that is not registered gets nothing, silently. Leaves the stack as it found it. Each is called in
// a call frame that holds its receiver (see pushHandWrittenFunction), or, for a class with an owner
// hold (see OwnerHold), the receiver's owners.
void installClassFunctions(lua_State* L, const char* scriptType, const luaL_Reg* functions, size_t count);

// The script type of the reference-counted engine objects; its classes are held as receivers.
inline constexpr const char* kCountedScriptType = "bt.Ref";

struct CallFrame;

// A receiver that is not reference counted but lives as long as objects that are (a physics world
// as long as its scene, a joint as long as its world) cannot be held itself: a call on it holds
// those owners instead, from before its arguments are converted until it returns. A script that
// lets go of the owner inside the call (from a table argument's metamethod, or from what the call
// runs) then frees the receiver once the call is over. The module lists name each such class's
// owners (owners=); the generated hook holds them, and registerClass records it for the class's
// hand-written functions. A counted class that scripts do not see as a kCountedScriptType (one
// registered without a base, as the plug-ins are) records a hook that holds the receiver itself.
using OwnerHold = void (*)(const CallFrame& frame, void* receiver);
void recordOwnerHold(lua_State* L, const char* scriptType, OwnerHold hold);
// The hook recorded for the script type; null for none.
OwnerHold ownerHoldOf(lua_State* L, const char* scriptType);

// Pushes a hand-written function as every hand-written function is called: in a call frame that
// holds its receiver (argument 1, when it is a userdata of the receiver type) until it returns (see
// enterCall). The `upvalues` values on top of the stack go with it (they are popped); the function
// reads them at handWrittenUpvalue(1..upvalues). The receiver type names a class of reference-counted
// objects (the older containers have a root of their own), in text with static storage; with an
// owner hold, a class of objects that the hold keeps through their owners.
void pushHandWrittenFunction(lua_State* L, lua_CFunction function, int upvalues = 0,
                             const char* receiverType = kCountedScriptType, OwnerHold ownerHold = nullptr);
// Where a function pushed by pushHandWrittenFunction finds its own upvalue i (from 1).
inline int handWrittenUpvalue(int i) {
    return lua_upvalueindex(i + 2);
}

template <size_t N>
void installClassFunctions(lua_State* L, const char* scriptType, const luaL_Reg (&functions)[N]) {
    installClassFunctions(L, scriptType, functions, N);
}

struct NamedConstant {
    const char* name;
    lua_Number value;
};

// Number constants, set the same way.
void installClassConstants(lua_State* L, const char* scriptType, const NamedConstant* constants,
                           size_t count);

template <size_t N>
void installClassConstants(lua_State* L, const char* scriptType, const NamedConstant (&constants)[N]) {
    installClassConstants(L, scriptType, constants, N);
}

// The object a member function was called on, the one receiver test of every binding, generated
// or hand-written: argument 1 must be a userdata of the script type (or of a class derived from it)
// whose object is still alive. Null for anything else (nil, a number, a table, an object of another
// class, an object that is gone), which is then never read as an engine object; each binding
// answers null with its own error (or, for the few quiet ones, with nothing). The type name must
// be text with static storage (a literal): its address keys the interpreter's cache of accepted
// metatables.
void* receiverObject(lua_State* L, const char* scriptType);

template <class T>
T* receiver(lua_State* L, const char* scriptType) {
    return static_cast<T*>(receiverObject(L, scriptType));
}

// A script-called method keeps its receiver alive until it returns: what it does may let go of
// the last other reference to it (a button's removeFromParent lets go of the panel that its user
// object kept, a progress timer's setSprite of the sprite it hangs below), and the engine code
// below goes on using it. The frame every bound method runs in holds it: callWrapper for the
// generated ones (and those shaped like them), pushHandWrittenFunction's for the hand-written ones.
// A hold is one retain and one release.
//
// A call that raises a script error unwinds past its frame (the error is a longjmp) without letting
// go: what it held is let go where the error is caught, by protectedCall and by the scripts' own
// pcall, xpcall, coroutine.resume and coroutine.wrap (installProtectedCalls, LuaScriptStop.h), and
// failing those (a protected call of C code elsewhere, a library function a script restored) by the
// next call that begins at its depth of the native stack or further out, or at the end of the
// engine's call into the script that ran it.
struct CallFrame {
    std::size_t mark;     // the holds taken before this call
    const void* address;  // the native frame of the call (__builtin_frame_address(0))
    void* holds;          // this thread's holds, looked up once per call
};
CallFrame enterCall(const void* address);
void holdReceiver(const CallFrame& frame, Ref* receiver);
void leaveCall(const CallFrame& frame);

// lua_pcall, then letting go of what the calls it ran left held when they failed (also those whose
// errors native code caught inside it).
int protectedCall(lua_State* L, int argumentCount, int resultCount, int handlerIndex);
// Lets go of every hold taken at the native frame `address` or deeper: once a protected call (or a
// resume) has returned to that frame, the calls that took them have ended, by an error or not.
void letGoOfEndedCalls(const void* address);
// The error about to be raised on L (in its own thread) reaches the innermost of the scripts'
// running pcall and xpcall without calling an xpcall's message handler: the error passes through
// as it is. For the stop's "interrupted", which a debug hook raises: Lua calls the handler from
// inside the hook, with hooks off, so the stop could not reach a handler that runs on.
void passMessageHandlerBy(lua_State* L);
// Puts pcall and xpcall of the engine in place of the base library's: the same functions (the
// same checks, messages, results and one level of the interpreter's C calls, so that scripts nest
// them as deep, and names and tracebacks read the same), which in addition let go of what the
// calls that failed inside them held.
void installProtectedCalls(lua_State* L);

// The same test for any other object argument of a hand-written binding (stack index lo): the
// engine object when the value is a live userdata of the script type or a class derived from it,
// null for anything else. A binding that needs the object raises its argument error on null; one
// whose argument may be nil tests lua_isnil first. Never read an argument with a bare
// tolua_tousertype: a table, a number or an object of another class would be cast to the type.
void* argumentObject(lua_State* L, int lo, const char* scriptType);

template <class T>
T* argument(lua_State* L, int lo, const char* scriptType) {
    return static_cast<T*>(argumentObject(L, lo, scriptType));
}

// An enumeration from a script number (or numeric string), converted toward zero. A value outside
// lowest..highest (the enumeration's first and last enumerators, which the generator reads from
// the header) or NaN does not convert: scripts hand in no value the engine was never written for.
template <class E>
bool luaval_to_enum(lua_State* L, int lo, E* out, long long lowest, long long highest,
                    const char* funcName = "") {
    static_assert(std::is_enum<E>::value, "enumerations only");
    if (out == nullptr || !lua_isnumber(L, lo)) return false;
    const double v = lua_tonumber(L, lo);
    // Both bounds fit a double closely enough: the enumerators of bound classes are small.
    if (std::isnan(v) || v < static_cast<double>(lowest) || v >= static_cast<double>(highest) + 1.0)
        return false;
    *out = static_cast<E>(static_cast<long long>(v));
    return true;
}

// Type-tested bindings: raise tolua++'s argument error for the failed test ("#ferror in function
// 'name'."), or "invalid 'self' in function 'name'" for a null receiver. Neither returns.
int raiseArgumentError(lua_State* L, const char* bindingName, tolua_Error* err);
int raiseInvalidSelf(lua_State* L, const char* bindingName);

// The two log lines of a binding that met an emptied object and goes on.
void logInvalidNativeObject(const char* file, int line, const char* function);

}  // namespace lua_binding
}  // namespace bolt
