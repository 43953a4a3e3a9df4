// The older script classes "BTArray" and "BTString" over the engine's __Array and __String.

#include <algorithm>
#include <cstdio>
#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "bolt/foundation/RefArray.h"
#include "bolt/foundation/legacy/LegacyArray.h"
#include "bolt/foundation/legacy/LegacyString.h"
#include "bolt/scripting/lua-bindings/deprecated/LuaDeprecatedDetail.h"
#include "bolt/scripting/lua-bindings/deprecated/LuaDeprecatedTyped.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

namespace bolt::lua_deprecated {

namespace {

// The handlers below use the result without a null test, so the receiver's type and presence must
// be settled before a handler is called.
__Array* array(const TypedArgs& a) {
    return static_cast<__Array*>(a.self);
}
const __String* text(const TypedArgs& a) {
    return static_cast<const __String*>(a.self);
}
// A script string as the engine's text; nil reads as empty text.
std::string stringArg(const TypedArgs& a, int i) {
    // The explicit length keeps zero bytes inside the script string, and the test is needed
    // because std::string cannot be built from a null pointer.
    return a.strings[i] ? std::string(a.strings[i], a.stringLengths[i]) : std::string();
}
int pushArray(lua_State* L, __Array* value) {
    pushObject(L, value, "BTArray");
    return 1;
}
int pushString(lua_State* L, __String* value) {
    pushObject(L, value, "BTString");
    return 1;
}
// Elements go out under the general type "bt.Ref", as the array does not know their class. A
// script gets the real one through tolua.cast, which looks at the native object: a __String
// element can be cast to "BTString".
int pushElement(lua_State* L, Ref* value) {
    pushObject(L, value, "bt.Ref");
    return 1;
}
int pushNumber(lua_State* L, lua_Number value) {
    lua_pushnumber(L, value);
    return 1;
}
int pushBool(lua_State* L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}
// A removal told not to release hands the array's reference on the element to the script, which
// may then give it back with release (see LuaRefManual.cpp).
void handOver(lua_State* L, Ref* element, bool released) {
    // Without the release, the count the array held would belong to nobody; recording it as a
    // script reference gives it an owner. A null element means nothing was removed, so there is
    // nothing to record.
    if (element && !released) toluafix_add_script_reference(L, element);
}

// Indices are range-checked by the array itself, which logs and ignores a slip.
ssize_t slot(const TypedArgs& a, int i) {
    // A script's -1 is already 4294967295 here. Where ssize_t has 64 bits it stays a large
    // positive index, past the end of the array rather than before its start.
    return static_cast<ssize_t>(a.indices[i]);
}

const TypedClass kArrayClass{"BTArray", "BTArray"};
const TypedClass kStringClass{"BTString", "const BTString"};

// Each entry is a script name, an argument pattern and a handler. A pattern starts with "C" for a
// call on the class or "S" for one on an object, and the other letters fill TypedArgs by kind,
// each kind counted from 0. So "Sou" gives objects[0] and indices[0], while "Suu" gives indices[0]
// and indices[1]. A handler must read just the slots its pattern fills, and returns the number of
// values it pushed.
const TypedFunction kArrayFunctions[] = {
    {"create", "C", [](lua_State* L, const TypedArgs&) { return pushArray(L, __Array::create()); }},
    {"createWithObject", "Co",
     [](lua_State* L, const TypedArgs& a) { return pushArray(L, __Array::createWithObject(a.objects[0])); }},
    {"createWithArray", "Ca",
     [](lua_State* L, const TypedArgs& a) { return pushArray(L, __Array::createWithArray(a.arrays[0])); }},
    {"createWithCapacity", "Cu",
     [](lua_State* L, const TypedArgs& a) {
         // -1 arrives as 4294967295: a capacity the array refuses is the script's error, not an
         // allocation to attempt (nothing with a destructor is alive here for the error to skip).
         __Array* made = __Array::createWithCapacity(static_cast<ssize_t>(a.indices[0]));
         if (!made) {
             // A plain buffer, because luaL_error does not return and would skip the destructor of
             // a std::string.
             char message[128];
             std::snprintf(message, sizeof(message),
                           "error in function 'createWithCapacity': no array of capacity %u (at most %zd)",
                           static_cast<unsigned>(a.indices[0]), kRefArrayMaxInitialCapacity);
             // Lua's own formatter knows neither %u nor %zd, so the finished text is passed
             // through "%s".
             return luaL_error(L, "%s", message);
         }
         return pushArray(L, made);
     }},
    {"createWithContentsOfFile", "Cs",
     [](lua_State* L, const TypedArgs& a) {
         // stringArg would turn nil into an empty file name; the test keeps nil apart and answers
         // without trying to read a file.
         if (a.strings[0] == nullptr) return pushArray(L, nullptr);
         return pushArray(L, __Array::createWithContentsOfFile(stringArg(a, 0)));
     }},
    {"count", "S", [](lua_State* L, const TypedArgs& a) { return pushNumber(L, array(a)->count()); }},
    {"capacity", "S", [](lua_State* L, const TypedArgs& a) { return pushNumber(L, array(a)->capacity()); }},
    {"indexOfObject", "So",
     [](lua_State* L, const TypedArgs& a) {
         // Absent is -1 in the engine and 4294967295 to scripts, as the old interface answered.
         return pushNumber(L, static_cast<uint32_t>(array(a)->indexOfObject(a.objects[0])));
     }},
    {"objectAtIndex", "Su",
     [](lua_State* L, const TypedArgs& a) {
         // Out of range gives nil rather than a read past the slots.
         return pushElement(L, array(a)->objectAtIndex(slot(a, 0)));
     }},
    {"lastObject", "S",
     [](lua_State* L, const TypedArgs& a) { return pushElement(L, array(a)->lastObject()); }},
    {"randomObject", "S",
     [](lua_State* L, const TypedArgs& a) { return pushElement(L, array(a)->randomObject()); }},
    {"isEqualToArray", "Sa",
     [](lua_State* L, const TypedArgs& a) { return pushBool(L, array(a)->isEqualToArray(a.arrays[0])); }},
    {"containsObject", "So",
     [](lua_State* L, const TypedArgs& a) { return pushBool(L, array(a)->containsObject(a.objects[0])); }},
    {"addObject", "So",
     [](lua_State*, const TypedArgs& a) {
         // Handlers that only change the array push nothing and return 0.
         array(a)->addObject(a.objects[0]);
         return 0;
     }},
    {"addObjectsFromArray", "Sa",
     [](lua_State*, const TypedArgs& a) {
         array(a)->addObjectsFromArray(a.arrays[0]);
         return 0;
     }},
    {"insertObject", "Sou",
     [](lua_State*, const TypedArgs& a) {
         array(a)->insertObject(a.objects[0], slot(a, 0));
         return 0;
     }},
    {"removeLastObject", "Sb",
     [](lua_State* L, const TypedArgs& a) {
         // Fetched before the removal, after which lastObject would name a different element. If
         // the removal releases it, the pointer may be dangling, and handOver then does not touch
         // the object.
         Ref* last = array(a)->lastObject();
         array(a)->removeLastObject(a.flags[0]);
         handOver(L, last, a.flags[0]);
         return 0;
     }},
    {"removeObject", "Sob",
     [](lua_State* L, const TypedArgs& a) {
         // An object that is not in the array must not be handed over: the script would be
         // credited with a reference the array never had.
         Ref* held = array(a)->containsObject(a.objects[0]) ? a.objects[0] : nullptr;
         array(a)->removeObject(a.objects[0], a.flags[0]);
         handOver(L, held, a.flags[0]);
         return 0;
     }},
    {"removeObjectAtIndex", "Sub",
     [](lua_State* L, const TypedArgs& a) {
         const ssize_t index = slot(a, 0);
         // The bound is tested here because the slots are read directly. With three elements,
         // index 3 gives null and no hand-over, while the removal below is still called so that
         // the array can log the slip.
         Ref* held = index < array(a)->count() ? array(a)->data->items[index] : nullptr;
         array(a)->removeObjectAtIndex(index, a.flags[0]);
         handOver(L, held, a.flags[0]);
         return 0;
     }},
    {"removeObjectsInArray", "Sa",
     [](lua_State*, const TypedArgs& a) {
         array(a)->removeObjectsInArray(a.arrays[0]);
         return 0;
     }},
    {"removeAllObjects", "S",
     [](lua_State*, const TypedArgs& a) {
         array(a)->removeAllObjects();
         return 0;
     }},
    {"fastRemoveObject", "So",
     [](lua_State*, const TypedArgs& a) {
         // Unlike removeObject, this form has no release flag, so no reference passes to the
         // script.
         array(a)->fastRemoveObject(a.objects[0]);
         return 0;
     }},
    {"fastRemoveObjectAtIndex", "Su",
     [](lua_State*, const TypedArgs& a) {
         array(a)->fastRemoveObjectAtIndex(slot(a, 0));
         return 0;
     }},
    {"exchangeObject", "Soo",
     [](lua_State*, const TypedArgs& a) {
         array(a)->exchangeObject(a.objects[0], a.objects[1]);
         return 0;
     }},
    {"exchangeObjectAtIndex", "Suu",
     [](lua_State*, const TypedArgs& a) {
         array(a)->exchangeObjectAtIndex(slot(a, 0), slot(a, 1));
         return 0;
     }},
    {"reverseObjects", "S",
     [](lua_State*, const TypedArgs& a) {
         array(a)->reverseObjects();
         return 0;
     }},
    {"reduceMemoryFootprint", "S",
     [](lua_State*, const TypedArgs& a) {
         array(a)->reduceMemoryFootprint();
         return 0;
     }},
    {"replaceObjectAtIndex", "Suob",
     [](lua_State*, const TypedArgs& a) {
         array(a)->replaceObjectAtIndex(slot(a, 0), a.objects[0], a.flags[0]);
         return 0;
     }},
};

// The three creators are called on the class and have no receiver, so they must not use text().
// They differ on nil: create reads it as empty text through stringArg, while the other two answer
// with a null string object.
const TypedFunction kStringFunctions[] = {
    {"intValue", "S", [](lua_State* L, const TypedArgs& a) { return pushNumber(L, text(a)->intValue()); }},
    {"uintValue", "S", [](lua_State* L, const TypedArgs& a) { return pushNumber(L, text(a)->uintValue()); }},
    {"floatValue", "S",
     [](lua_State* L, const TypedArgs& a) { return pushNumber(L, text(a)->floatValue()); }},
    {"doubleValue", "S",
     [](lua_State* L, const TypedArgs& a) { return pushNumber(L, text(a)->doubleValue()); }},
    {"boolValue", "S", [](lua_State* L, const TypedArgs& a) { return pushBool(L, text(a)->boolValue()); }},
    {"getCString", "S",
     [](lua_State* L, const TypedArgs& a) {
         // Lua makes its own copy, which ends at the first zero byte of the text.
         lua_pushstring(L, text(a)->getCString());
         return 1;
     }},
    {"length", "S", [](lua_State* L, const TypedArgs& a) { return pushNumber(L, text(a)->length()); }},
    {"compare", "Ss",
     [](lua_State* L, const TypedArgs& a) { return pushNumber(L, text(a)->compare(a.strings[0])); }},
    {"isEqual", "Te",
     [](lua_State* L, const TypedArgs& a) { return pushBool(L, text(a)->isEqual(a.objects[0])); }},
    {"create", "Cs",
     [](lua_State* L, const TypedArgs& a) { return pushString(L, __String::create(stringArg(a, 0))); }},
    {"createWithData", "Csn",
     [](lua_State* L, const TypedArgs& a) {
         // A nil argument has no bytes to read, so it is answered before the length is worked out.
         if (a.strings[0] == nullptr) return pushString(L, nullptr);
         // Never more bytes than the script string holds, whatever length is asked for.
         const lua_Number asked = a.numbers[0];
         // Starts from the real length, which stands when more is asked for: for "hello", 9 gives
         // 5, 3.7 gives 3 and -1 gives 0.
         size_t length = a.stringLengths[0];
         // Written as a negation so that NaN, which fails every comparison, ends up at 0 together
         // with the negative numbers.
         if (!(asked >= 0)) {
             length = 0;
         } else if (asked < static_cast<lua_Number>(length)) {
             // The conversion is well defined because the number is known to lie between 0 and the
             // string's length.
             length = static_cast<size_t>(asked);
         }
         return pushString(
             L, __String::createWithData(reinterpret_cast<const unsigned char*>(a.strings[0]), length));
     }},
    {"createWithContentsOfFile", "Cs",
     [](lua_State* L, const TypedArgs& a) {
         if (a.strings[0] == nullptr) return pushString(L, nullptr);
         return pushString(L, __String::createWithContentsOfFile(stringArg(a, 0)));
     }},
};

}  // namespace

// Runs while the opener has the global module open, which is what makes both classes global names.
// For each class the type is registered first, as tolua_cclass links metatables that must already
// exist, and the functions are set between begin and end, while the class table is on the stack.
void registerContainerClasses(lua_State* L) {
    tolua_usertype(L, "BTObject");
    tolua_usertype(L, "BTArray");
    // The base is "BTObject", not "bt.Ref" as for "BTString", so the checked cast accepts either
    // base before it treats an object as a Ref. The null collector means that collecting the
    // script value does not delete the native array.
    tolua_cclass(L, "BTArray", "BTArray", "BTObject", nullptr);
    tolua_beginmodule(L, "BTArray");
    setTypedFunctions(L, kArrayClass, kArrayFunctions);
    tolua_endmodule(L);

    tolua_usertype(L, "BTString");
    tolua_cclass(L, "BTString", "BTString", "bt.Ref", nullptr);
    tolua_beginmodule(L, "BTString");
    setTypedFunctions(L, kStringClass, kStringFunctions);
    tolua_endmodule(L);
}

}  // namespace bolt::lua_deprecated
