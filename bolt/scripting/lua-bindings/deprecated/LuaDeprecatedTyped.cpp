/*
 * Runs the list-declared script functions through one dispatcher. setTypedFunctions stores a
 * pointer to each entry and its class in a closure; when a script calls it, dispatchTyped fetches
 * both, has testTypedArguments check and read the stack by the entry's letters, and runs the body
 * only if that succeeds. Letters, stack slots and the per-kind arrays in TypedArgs advance
 * together, so a body must pick its arguments by kind and by order within that kind.
 */
#include "bolt/scripting/lua-bindings/deprecated/LuaDeprecatedTyped.h"

#include <cmath>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/legacy/LegacyArray.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"

namespace bolt::lua_deprecated {

namespace {

int dispatchTyped(lua_State* L) {
    const auto* function =
        static_cast<const TypedFunction*>(lua_touserdata(L, lua_binding::handWrittenUpvalue(1)));
    const auto* cls = static_cast<const TypedClass*>(lua_touserdata(L, lua_binding::handWrittenUpvalue(2)));
    // Both records are plain data without destructors, so an error raised below can leave this
    // frame without skipping any cleanup.
    TypedArgs args;
    tolua_Error err;
    if (!testTypedArguments(L, *cls, function->letters, &args, &err)) {
        return lua_binding::raiseArgumentError(L, function->name, &err);
    }
    const char first = function->letters[0];
    // The type test alone does not rule out a receiver without an object, so the pointer is tested
    // as well. Functions starting with 'C' have no receiver and skip this.
    if ((first == 'S' || first == 'T') && args.self == nullptr) {
        return lua_binding::raiseInvalidSelf(L, function->name);
    }
    return function->body(L, args);
}

}  // namespace

bool testTypedArguments(lua_State* L, const TypedClass& cls, const char* letters, TypedArgs* args,
                        tolua_Error* err) {
    int lo = 1;
    // Each kind fills its own array from index 0. For "Tosu" the object goes to objects[0], the
    // string to strings[0] and the number to numbers[0], though they come from slots 2, 3 and 4.
    int objects = 0;
    int arrays = 0;
    int numbers = 0;
    int strings = 0;
    int flags = 0;
    for (const char* letter = letters; *letter != '\0'; ++letter, ++lo) {
        switch (*letter) {
            case 'C':
                if (!tolua_isusertable(L, lo, cls.scriptType, 0, err)) return false;
                break;
            case 'S':
            case 'T':
                if (!tolua_isusertype(L, lo, *letter == 'S' ? cls.receiverType : cls.scriptType, 0, err)) {
                    return false;
                }
                args->self = tolua_tousertype(L, lo, nullptr);
                break;
            case 'o':
            case 'e':
                if (*letter == 'o' && !tolua_isusertype(L, lo, cls.objectType, 0, err)) return false;
                // Any engine object may be compared: the string's own test answers false for
                // objects that are not strings.
                if (*letter == 'e' && !tolua_isusertype(L, lo, "const BTObject", 0, err)) {
                    // The second test gets its own record, so err still describes the first one
                    // when both fail.
                    tolua_Error other;
                    if (!tolua_isusertype(L, lo, "const bt.Ref", 0, &other)) return false;
                }
                if (objects >= kMaxTypedArguments) return false;
                args->objects[objects++] = static_cast<Ref*>(tolua_tousertype(L, lo, nullptr));
                break;
            case 'a':
                if (!tolua_isusertype(L, lo, "BTArray", 0, err)) return false;
                if (arrays >= kMaxTypedArguments) return false;
                args->arrays[arrays++] = static_cast<__Array*>(tolua_tousertype(L, lo, nullptr));
                break;
            case 'u':
            case 'n':
                if (!tolua_isnumber(L, lo, 0, err)) return false;
                if (numbers >= kMaxTypedArguments) return false;
                args->numbers[numbers] = tolua_tonumber(L, lo, 0);
                // Both number letters share one counter and fill both arrays. For "Tnu" the
                // unsigned value is therefore in indices[1], not indices[0].
                args->indices[numbers] = toUnsigned32(args->numbers[numbers]);
                ++numbers;
                break;
            case 's':
                if (!tolua_isstring(L, lo, 0, err)) return false;
                if (strings >= kMaxTypedArguments) return false;
                // The pointer refers to memory owned by Lua and holds only while the value stays
                // on the stack; a body that keeps the text must copy it. For nil the length stays
                // 0.
                args->strings[strings] =
                    lua_isnil(L, lo) ? nullptr : lua_tolstring(L, lo, &args->stringLengths[strings]);
                ++strings;
                break;
            case 'b':
                if (!tolua_isboolean(L, lo, 1, err)) return false;
                if (flags >= kMaxTypedArguments) return false;
                args->flags[flags++] = tolua_toboolean(L, lo, 1) != 0;
                break;
            default:
                return false;
        }
    }
    // By now lo is one past the last letter, so a surplus argument fails the call: "Tu" requires
    // slot 3 to be empty.
    return tolua_isnoobj(L, lo, err) != 0;
}

void setTypedFunctions(lua_State* L, const TypedClass& cls, const TypedFunction* functions, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        lua_pushstring(L, functions[i].name);
        lua_pushlightuserdata(L, const_cast<TypedFunction*>(&functions[i]));
        lua_pushlightuserdata(L, const_cast<TypedClass*>(&cls));
        // The receiver test accepts what both receiver letters do ('S' and 'T').
        lua_binding::pushHandWrittenFunction(L, dispatchTyped, 2, cls.receiverType);
        lua_rawset(L, -3);
    }
}

uint32_t toUnsigned32(lua_Number value) {
    // Converting a double outside the int64_t range is undefined, so the bounds sit just inside
    // it. The negated form also catches NaN, which fails every comparison. Going through int64_t
    // gives the wrap: 4294967298.7 becomes 4294967298 and then 2.
    if (!(value > -9.2e18 && value < 9.2e18)) return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

void pushObject(lua_State* L, Ref* object, const char* fallbackType) {
    object_to_luaval<Ref>(L, fallbackType, object);
}

}  // namespace bolt::lua_deprecated
