#pragma once

// The type-tested binding shape of the older script classes, declared as lists: each function is a
// name, a string of argument letters and a small body. The dispatcher tests every argument by its
// letter before any native object exists, raises tolua++'s "#ferror in function 'name'." for the
// first failed test (or "invalid 'self' in function 'name'" for an emptied receiver), and only then
// runs the body with the arguments already read. A body raises a script error only while no C++
// object with a destructor is alive in it, so none is ever skipped by the interpreter's longjmp.
//
// Letters, in the order the arguments come:
//   C  the class table itself (tolua++'s user-table test, the class's script type)
//   S  the receiver, tested as the class's receiver type (it must hold an object)
//   T  the receiver, tested as the class's script type itself
//   o  an engine object (user type "bt.Ref" unless the class says otherwise; nil passes as null)
//   a  an array (user type "BTArray"; nil passes as null)
//   e  an object for an equality test ("const BTObject" or "const bt.Ref")
//   u  a number read as an unsigned 32-bit integer (truncated toward zero)
//   n  a number
//   s  a string (a number passes as its text; nil passes as null)
//   b  an optional boolean, true when absent

#include <cstddef>
#include <cstdint>

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

namespace bolt {
class Ref;
class __Array;
}  // namespace bolt

namespace bolt::lua_deprecated {

inline constexpr int kMaxTypedArguments = 6;

// The arguments of one call in the order of their letters, by kind.
struct TypedArgs {
    void* self = nullptr;
    Ref* objects[kMaxTypedArguments] = {};
    __Array* arrays[kMaxTypedArguments] = {};
    lua_Number numbers[kMaxTypedArguments] = {};
    uint32_t indices[kMaxTypedArguments] = {};
    const char* strings[kMaxTypedArguments] = {};
    size_t stringLengths[kMaxTypedArguments] = {};
    bool flags[kMaxTypedArguments] = {};
};

// Pushes the function's results and answers their number.
using TypedBody = int (*)(lua_State* L, const TypedArgs& args);

struct TypedFunction {
    const char* name;
    const char* letters;
    TypedBody body;
};

struct TypedClass {
    const char* scriptType;             // the class table's type ("BTArray")
    const char* receiverType;           // what a receiver is tested as ("const BTString")
    const char* objectType = "bt.Ref";  // what an 'o' argument is tested as
};

// Tests the arguments against the letters; on success fills args and answers true, else err holds
// the failed test's record.
bool testTypedArguments(lua_State* L, const TypedClass& cls, const char* letters, TypedArgs* args,
                        tolua_Error* err);

// Sets each function into the table on top of the stack (the class table entered with tolua++), as
// a closure that runs the dispatcher for that entry. The entries must outlive the interpreter.
void setTypedFunctions(lua_State* L, const TypedClass& cls, const TypedFunction* functions, size_t count);

template <size_t N>
void setTypedFunctions(lua_State* L, const TypedClass& cls, const TypedFunction (&functions)[N]) {
    setTypedFunctions(L, cls, functions, N);
}

// A script number as an unsigned 32-bit integer: truncated toward zero and wrapped as the old
// interface did (-1 gives 4294967295); 0 for NaN and numbers beyond 64 bits.
uint32_t toUnsigned32(lua_Number value);

// Pushes an engine object under its registered script type (the fallback type otherwise), nil for
// null.
void pushObject(lua_State* L, Ref* object, const char* fallbackType);

}  // namespace bolt::lua_deprecated
