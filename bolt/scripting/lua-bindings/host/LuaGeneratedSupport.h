#pragma once

// The runtime that the generated binding wrappers share: the call frame of a wrapper (receiver
// check, argument count, error texts, native exceptions), numeric readers that saturate instead of
// overflowing, containers of engine objects, and the push of objects that are not reference
// counted. Each generated wrapper is a small body that converts and calls; everything that is the
// same for all of them lives here once.

#include <cfloat>
#include <cstdarg>
#include <cmath>
#include <limits>
#include <type_traits>
#include <typeinfo>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "bolt/foundation/RefVector.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"

namespace bolt::lua_binding {

// What a wrapper body answers instead of a result count.
constexpr int kInvalidArguments = -1;
constexpr int kWrongCount = -2;

// Error texts of the generated family.
inline constexpr const char* kMemberCountError = kCountErrorBlankNewline;
inline constexpr const char* kStaticSingleCountError = kCountErrorNewlineBlank;
inline constexpr const char* kStaticOverloadCountError = kCountErrorPlain;

enum class WrapperStyle : unsigned char {
    Checked,  // wrong counts and failed conversions raise script errors
    Silent,   // any bad call returns no results and reports nothing
};

struct WrapperInfo {
    const char* bindingName;  // "lua_bolt_Node_addChild": named by the invalid-argument error
    const char* scriptName;   // "bt.Node:addChild": named by the wrong-count error
    const char* selfType;     // receiver's script type for a member wrapper; null for a static one
                              // (text with static storage: its address keys the receiver check)
    const char* countFormat;  // the wrong-count error's format
    WrapperStyle style;
    // For a member wrapper that may change its object (one of its operations is not const) of a
    // reference-counted class: the object as a Ref, held for the call (see enterCall). Null for
    // the rest, whose objects a call cannot let go of (and a script reading a reference count sees
    // it as it is).
    Ref* (*heldReceiver)(void* self) = nullptr;
    // The same for a class that is not reference counted but whose objects live as long as
    // counted owners (see OwnerHold): the hook that holds those for the call.
    OwnerHold holdOwners = nullptr;
};

// What a generated wrapper body is handed, and what it hands back besides its result count.
struct CallContext {
    CallContext(const WrapperInfo* callInfo, int count, const CallFrame& callFrame)
        : info(callInfo), argc(count), frame(callFrame) {}

    const WrapperInfo* info;
    void* self = nullptr;  // the receiver (null for a static wrapper)
    int argc;              // the script arguments after argument 1
    int expected = 0;      // set with kWrongCount: the count the error names
    CallFrame frame;
    // The argument whose conversion failed furthest along the stack (0: none), with what the
    // overloads that reached it take there (the first wantedCount entries): the argument error
    // names them.
    int refusedAt = 0;
    int wantedCount = 0;
    const char* wanted[4];

    // The argument at stack position lo did not convert to what `what` names (text with static
    // storage).
    void refuse(int lo, const char* what) {
        if (lo < refusedAt) return;
        if (lo > refusedAt) {
            refusedAt = lo;
            wantedCount = 0;
        }
        for (int i = 0; i < wantedCount; ++i)
            if (wanted[i] == what) return;
        if (wantedCount < 4) wanted[wantedCount++] = what;
    }

    // Keeps an object argument until the call returns: converting a later argument may run
    // script code (a table's metamethods) that lets go of it, and so may the operation itself.
    template <class T>
    void hold(T* object) {
        if constexpr (std::is_base_of<Ref, T>::value) {
            if (object != nullptr) holdReceiver(frame, object);
        }
    }
    template <class T>
    void holdEach(const std::vector<T*>& objects) {
        for (T* object : objects) hold(object);
    }

    // The operation does nothing with a nil at lo, which is taken: says so (one warning line,
    // once for each place in the script that does it).
    void warnNil(lua_State* L, int lo) const;
};

// A wrapper body: converts the arguments (argument 2 on), calls the engine and pushes its result.
// Answers the number of results, or kInvalidArguments / kWrongCount (with call.expected set, and
// call.refusedAt when a conversion failed).
using WrapperBody = int (*)(lua_State* L, CallContext& call);
// The older shape, of the hand-written bodies shaped like the generated ones.
using PlainWrapperBody = int (*)(lua_State* L, void* self, int argc, int* expected);

// Runs a wrapper body. A member wrapper's receiver must be a live object of the wrapper's class or
// of a subclass: anything else (nil, a number, a string, an object of another class) raises the
// invalid-argument error instead of being used as a pointer, and an object that is gone the error
// that says it was released. Native exceptions, and script errors that a table's metamethods
// raised while arguments were converted, become script errors once every native object of the
// call is gone, so they never unwind through native code.
int callWrapper(lua_State* L, const WrapperInfo& info, WrapperBody body);
int callWrapper(lua_State* L, const WrapperInfo& info, PlainWrapperBody body);

// Raises the argument error of a hand-written binding, as the generated ones word it: "<script
// name> argument #<lo>: <wanted> expected, got <what the script gave>", or that the object given
// was released. Does not return; call it once nothing with a destructor is alive. A script error
// that a table's metamethod raised while the argument was read is raised instead.
int raiseArgumentTypeError(lua_State* L, const char* scriptName, int lo, const char* wanted);

// Whether the value at lo is the userdata of an engine object that is gone (the script kept its
// value after the object was released), and the error that says so of the object a function named
// `name` is called on. The error does not return.
bool isReleasedObject(lua_State* L, int lo);
int raiseReleasedReceiver(lua_State* L, const char* name);

// A warning about a script's mistake that the engine lets pass (a nil it ignores, an argument it
// reads as 0): one line on standard error, led by the place in the script that called the binding
// ("main.lua:12: "), once for each place and format, so a mistake made every frame is told once.
void warnScriptMistake(lua_State* L, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Numbers: numbers and numeric strings; converted toward zero for integers, saturating at the
// target's range (NaN gives 0 for integers); floats saturate at their largest finite value, but an
// infinity stays infinite: math.huge (PHYSICS_INFINITY) means "infinite", not "very large".
template <class T>
bool luaval_to_number(lua_State* L, int lo, T* out, const char* funcName = "") {
    static_assert(std::is_arithmetic<T>::value, "numbers only");
    if (out == nullptr) return false;
    // lua_tonumber answers 0 for what is not a number, so only a 0 needs the type test.
    const double v = lua_tonumber(L, lo);
    if (v == 0 && !lua_isnumber(L, lo)) return false;
    if constexpr (std::is_floating_point<T>::value) {
        if (std::isnan(v) || std::isinf(v) || sizeof(T) >= sizeof(double)) {
            *out = static_cast<T>(v);
        } else if (v > static_cast<double>(std::numeric_limits<T>::max())) {
            *out = std::numeric_limits<T>::max();
        } else if (v < static_cast<double>(std::numeric_limits<T>::lowest())) {
            *out = std::numeric_limits<T>::lowest();
        } else {
            *out = static_cast<T>(v);
        }
    } else {
        if (std::isnan(v)) {
            *out = 0;
        } else if (v >= static_cast<double>(std::numeric_limits<T>::max())) {
            *out = std::numeric_limits<T>::max();
        } else if (v <= static_cast<double>(std::numeric_limits<T>::lowest())) {
            *out = std::numeric_limits<T>::lowest();
        } else {
            *out = static_cast<T>(v);
        }
    }
    return true;
}

// A live engine object of the script type (or a subclass), for a parameter the operation uses
// without testing it for null: nil does not convert (nor does an object that is gone, as for
// luaval_to_object), so the call is refused with the argument error instead of reaching code that
// reads through a null pointer.
template <class T>
bool luaval_to_required_object(lua_State* L, int lo, const char* type, T** out, const char* funcName = "") {
    if (!lua_isuserdata(L, lo)) return false;
    if (!luaval_to_object<T>(L, lo, type, out, funcName)) return false;
    return *out != nullptr;
}

// The same for a reference parameter.
template <class T>
bool luaval_to_object_ref(lua_State* L, int lo, const char* type, T** out, const char* funcName = "") {
    return luaval_to_required_object<T>(L, lo, type, out, funcName);
}

// An array table of objects of the script type, from index 1 until the first nil. Every element
// must be such an object.
template <class Container, class T>
bool readObjectArray(lua_State* L, int lo, const char* type, Container* out, const char* funcName) {
    if (out == nullptr || !lua_istable(L, lo)) return false;
    if (lo < 0 && lo > LUA_REGISTRYINDEX) lo = lua_gettop(L) + lo + 1;
    for (int i = 1;; ++i) {
        lua_rawgeti(L, lo, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return true;
        }
        T* object = nullptr;
        // tolua++'s type test takes absolute positions only.
        const int element = lua_gettop(L);
        const bool ok = lua_isuserdata(L, element) &&
                        luaval_to_object<T>(L, element, type, &object, funcName) && object != nullptr;
        lua_pop(L, 1);
        if (!ok) return false;
        if constexpr (std::is_same<Container, std::vector<T*>>::value) {
            out->push_back(object);
        } else {
            out->pushBack(object);
        }
    }
}

template <class T>
bool luaval_to_ccvector(lua_State* L, int lo, const char* type, bolt::Vector<T*>* out,
                        const char* funcName = "") {
    return readObjectArray<bolt::Vector<T*>, T>(L, lo, type, out, funcName);
}

template <class T>
bool luaval_to_object_vector(lua_State* L, int lo, const char* type, std::vector<T*>* out,
                             const char* funcName = "") {
    return readObjectArray<std::vector<T*>, T>(L, lo, type, out, funcName);
}

// Pushes an array table of the objects (index 1 on), each under its most derived script type.
template <class Range>
void object_array_to_luaval(lua_State* L, const char* type, const Range& objects) {
    lua_newtable(L);
    int index = 1;
    for (auto* object : objects) {
        if (object == nullptr) continue;
        object_to_luaval(L, type, object);
        lua_rawseti(L, -2, index++);
    }
}

// Pushes a table from each text key to its object, each under its most derived script type; a
// null object leaves its key out.
template <class Map>
void object_map_to_luaval(lua_State* L, const char* type, const Map& objects) {
    lua_newtable(L);
    for (const auto& entry : objects) {
        if (entry.second == nullptr) continue;
        lua_pushlstring(L, entry.first.data(), entry.first.size());
        object_to_luaval(L, type, entry.second);
        lua_rawset(L, -3);
    }
}

// Script type of an object that is not reference counted: its run-time class's when that class is
// registered, else the declared one.
const char* scriptTypeNameOf(const std::type_info& dynamicType, const char* declaredType);

// Pushes an object that is not reference counted as a plain user value (no reference entry); a
// null pointer pushes nil.
template <class T>
void plain_object_to_luaval(lua_State* L, const char* type, T* object) {
    if (object == nullptr) {
        lua_pushnil(L);
        return;
    }
    if constexpr (std::is_polymorphic<T>::value) type = scriptTypeNameOf(typeid(*object), type);
    tolua_pushusertype(L, const_cast<std::remove_const_t<T>*>(object), type);
}

// Vectors of numbers.
template <class T>
void number_vector_to_luaval(lua_State* L, const std::vector<T>& values) {
    lua_newtable(L);
    int index = 1;
    for (const T& value : values) {
        lua_pushnumber(L, static_cast<lua_Number>(value));
        lua_rawseti(L, -2, index++);
    }
}

// Registers a class of the generated family: its user type, its class table inside the current
// module table (base: the base's script type, or "" for none), both type-name maps and, for a class
// whose objects live as long as their owners, the hook that holds those (for the hand-written
// functions installed into the class afterwards; holdCountedReceiver for a counted class that
// scripts do not see as a kCountedScriptType).
template <class T>
void registerClass(lua_State* L, const char* className, const char* scriptType, const char* baseType,
                   OwnerHold holdOwners = nullptr) {
    tolua_usertype(L, scriptType);
    if (baseType != nullptr && *baseType != '\0') tolua_usertype(L, baseType);
    tolua_cclass(L, className, scriptType, baseType != nullptr ? baseType : "", nullptr);
    registerScriptTypeName<T>(className, scriptType);
    if (holdOwners != nullptr) recordOwnerHold(L, scriptType, holdOwners);
}

// Holds an owner of a receiver for the call (see OwnerHold): nothing for null.
template <class T>
void holdOwner(const CallFrame& frame, const T* owner) {
    static_assert(std::is_base_of<Ref, T>::value, "an owner is reference counted");
    holdReceiver(frame, const_cast<T*>(owner));
}

// The hook that a counted class whose script classes do not lead to kCountedScriptType (one
// registered without a base, and its subclasses) records for its hand-written functions: they test
// a counted receiver by that script type, so the class's own hold is the receiver itself, held as
// every other counted receiver is.
template <class T>
void holdCountedReceiver(const CallFrame& frame, void* receiver) {
    static_assert(std::is_base_of<Ref, T>::value, "a counted class");
    holdReceiver(frame, static_cast<T*>(receiver));
}

// Pushes the object handed to a "new" wrapper: reference counted, autoreleased, tracked.
template <class T>
int pushNewObject(lua_State* L, const char* type, T* object) {
    object->autorelease();
    object_to_luaval<T>(L, type, object);
    return 1;
}

}  // namespace bolt::lua_binding
