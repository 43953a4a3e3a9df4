// The "BTArray"-taking forms of a few core functions. Each is set into the class table the core
// registration made, as a hand-written function with two upvalues: the class's script type (its
// type tests use it) and the function that was there before (the fallback of the overloaded ones).

#include <string>
#include <vector>

#include "bolt/scene/actions/Sequence.h"
#include "bolt/scene/layers/LayerMultiplex.h"
#include "bolt/scene/sprites/Animation.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/deprecated/LuaDeprecated.h"
#include "bolt/scripting/lua-bindings/deprecated/LuaDeprecatedTyped.h"
#include "bolt/scripting/lua-bindings/deprecated/LuaDeprecatedValues.h"
#include "bolt/text-and-drawing/menus/Menu.h"

namespace bolt::lua_deprecated {

namespace {

// Reads the first upvalue that completeClass bound to the running function. The string belongs to
// that closure, so the pointer stays valid for the whole call.
const char* classType(lua_State* L) {
    return lua_tostring(L, lua_binding::handWrittenUpvalue(1));
}

// Checks the call against a letter pattern and fills args by kind: after "Can" the array is in
// arrays[0] and the number in numbers[0]. objectType names the script type asked of object
// arguments, which createWithTwoActions narrows to finite-time actions. On failure err is what the
// caller's error message is built from.
bool test(lua_State* L, const char* letters, TypedArgs* args, tolua_Error* err,
          const char* objectType = "bt.Ref") {
    const char* type = classType(L);
    const TypedClass cls{type, type, objectType};
    return testTypedArguments(L, cls, letters, args, err);
}

// Hands the call, arguments as they came, to the function that was there before; raises the
// function's own argument error when there was none.
int callPrevious(lua_State* L, const char* name, tolua_Error* err) {
    // The second upvalue is nil when the class table had no function under this name before the
    // helper was set.
    if (!lua_isfunction(L, lua_binding::handWrittenUpvalue(2)))
        return lua_binding::raiseArgumentError(L, name, err);
    lua_pushvalue(L, lua_binding::handWrittenUpvalue(2));
    // The function has to lie below its arguments for lua_call. With the class and one table as
    // arguments the stack then has three entries, so two are passed on.
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    // The call consumed the function and all its arguments, so whatever is left on the stack is
    // its results, and their number is the return value.
    return lua_gettop(L);
}

int animationWithSpriteFrames(lua_State* L, const __Array* array, float delay) {
    Animation* animation = nullptr;
    {
        // The inner block destroys the vector before the object is pushed: a Lua error raised by
        // the push could jump past its destructor.
        Vector<SpriteFrame*> frames;
        arrayToSpriteFrames(array, &frames);
        animation = Animation::createWithSpriteFrames(frames, delay, 1);
    }
    object_to_luaval<Animation>(L, "bt.Animation", animation);
    return 1;
}

// Tries the array alone, with a delay of 0, then the array with a delay, and passes anything else
// on. Both tests share err, so a failure with no earlier function is reported against the second
// form.
int animationCreateWithSpriteFrames(lua_State* L) {
    TypedArgs args;
    tolua_Error err;
    if (test(L, "Ca", &args, &err)) return animationWithSpriteFrames(L, args.arrays[0], 0.0f);
    if (test(L, "Can", &args, &err)) {
        return animationWithSpriteFrames(L, args.arrays[0], static_cast<float>(args.numbers[0]));
    }
    return callPrevious(L, "createWithSpriteFrames", &err);
}

int sequenceCreateWithTwoActions(lua_State* L) {
    TypedArgs args;
    tolua_Error err;
    if (!test(L, "Coo", &args, &err, "bt.FiniteTimeAction")) {
        return lua_binding::raiseArgumentError(L, "createWithTwoActions", &err);
    }
    // The arguments arrive as plain Ref pointers; dynamic_cast yields null for an object of
    // another native class instead of a pointer misread as an action.
    Sequence* sequence = Sequence::createWithTwoActions(dynamic_cast<FiniteTimeAction*>(args.objects[0]),
                                                        dynamic_cast<FiniteTimeAction*>(args.objects[1]));
    object_to_luaval<Sequence>(L, "bt.Sequence", sequence);
    return 1;
}

// Takes over only the form with one "BTArray"; every other argument list goes unchanged to the
// create that was registered before.
int sequenceCreate(lua_State* L) {
    TypedArgs args;
    tolua_Error err;
    if (!test(L, "Ca", &args, &err)) return callPrevious(L, "create", &err);
    Sequence* sequence = nullptr;
    {
        std::vector<FiniteTimeAction*> actions;
        arrayToActions(args.arrays[0], &actions);
        sequence = Sequence::create(actions);
    }
    object_to_luaval<Sequence>(L, "bt.Sequence", sequence);
    return 1;
}

int menuCreateWithArray(lua_State* L) {
    TypedArgs args;
    tolua_Error err;
    if (!test(L, "Ca", &args, &err)) return lua_binding::raiseArgumentError(L, "createWithArray", &err);
    Menu* menu = nullptr;
    {
        Vector<MenuItem*> items;
        arrayToMenuItems(args.arrays[0], &items);
        menu = Menu::createWithArray(items);
    }
    object_to_luaval<Menu>(L, "bt.Menu", menu);
    return 1;
}

// The member function is a template argument, so the column and row forms share one body and
// differ only in the method called and the name used in errors.
template <void (Menu::*Align)(const ValueVector&)>
int menuAlign(lua_State* L, const char* name) {
    TypedArgs args;
    tolua_Error err;
    if (!test(L, "Sa", &args, &err)) return lua_binding::raiseArgumentError(L, name, &err);
    // Matching the script type does not prove that a native object is still behind the value, and
    // the member call below needs one.
    if (args.self == nullptr) return lua_binding::raiseInvalidSelf(L, name);
    {
        ValueVector values;
        arrayToValues(args.arrays[0], &values);
        (static_cast<Menu*>(args.self)->*Align)(values);
    }
    return 0;
}

int menuAlignColumns(lua_State* L) {
    return menuAlign<&Menu::alignItemsInColumnsWithArray>(L, "alignItemsInColumnsWithArray");
}

int menuAlignRows(lua_State* L) {
    return menuAlign<&Menu::alignItemsInRowsWithArray>(L, "alignItemsInRowsWithArray");
}

int layerMultiplexCreateWithArray(lua_State* L) {
    TypedArgs args;
    tolua_Error err;
    if (!test(L, "Ca", &args, &err)) return lua_binding::raiseArgumentError(L, "createWithArray", &err);
    LayerMultiplex* multiplex = nullptr;
    {
        std::vector<Layer*> layers;
        arrayToLayers(args.arrays[0], &layers);
        multiplex = LayerMultiplex::createWithArray(layers);
    }
    object_to_luaval<LayerMultiplex>(L, "bt.LayerMultiplex", multiplex);
    return 1;
}

// One entry for completeClass: the name serves both as the key to set and as the key under which
// the earlier function is looked up.
struct Helper {
    const char* name;
    lua_CFunction function;
};

// The class's script type: the one the class map records for the bare name, else "bt." and the name.
std::string classScriptType(const char* className) {
    // A class absent from the map, say "Menu", gets "bt.Menu".
    auto found = scriptTypeNameByClassName.find(className);
    return found != scriptTypeNameByClassName.end() ? found->second : std::string("bt.") + className;
}

// Sets the helpers into the registered class; a class that is not registered is left alone.
template <size_t N>
void completeClass(lua_State* L, const char* className, const Helper (&helpers)[N]) {
    const std::string type = classScriptType(className);
    // tolua++ keeps each class's metatable in the registry under its script type name, and that
    // table also holds the class's functions.
    lua_pushlstring(L, type.data(), type.size());
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        for (const Helper& helper : helpers) {
            lua_pushstring(L, helper.name);
            lua_pushlstring(L, type.data(), type.size());
            lua_pushstring(L, helper.name);
            // With the key, the type and this second copy of the name pushed, the class table is
            // at -4. The raw read replaces the copy with the class's own entry, or nil; a function
            // merely inherited from a base is not picked up.
            lua_rawget(L, -4);
            // Takes the type and the earlier function off the stack as upvalues 1 and 2, in that
            // order, leaving the key and the new function above the class table for lua_rawset.
            lua_binding::pushHandWrittenFunction(L, helper.function, 2);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
}

}  // namespace

}  // namespace bolt::lua_deprecated

// Has to run after the core classes are registered, since completeClass fills only tables that
// exist and captures the functions it finds there.
int lua_bolt_open_deprecated_array_helpers(lua_State* L) {
    using namespace bolt::lua_deprecated;
    if (L == nullptr) return 0;
    completeClass(L, "Animation", {Helper{"createWithSpriteFrames", animationCreateWithSpriteFrames}});
    completeClass(
        L, "Sequence",
        {Helper{"createWithTwoActions", sequenceCreateWithTwoActions}, Helper{"create", sequenceCreate}});

    // Each level is checked before it is entered, so without a "tolua" table the cast is not
    // installed and the remaining helpers still are.
    lua_getfield(L, LUA_GLOBALSINDEX, "_G");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "tolua");
        if (lua_istable(L, -1)) {
            lua_pushstring(L, "cast");
            lua_pushcfunction(L, checkedCast);
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    // These helpers raise an argument error on a mismatch and never use the earlier function,
    // although completeClass binds it for them too.
    completeClass(L, "Menu",
                  {Helper{"createWithArray", menuCreateWithArray},
                   Helper{"alignItemsInColumnsWithArray", menuAlignColumns},
                   Helper{"alignItemsInRowsWithArray", menuAlignRows}});
    completeClass(L, "LayerMultiplex", {Helper{"createWithArray", layerMultiplexCreateWithArray}});
    return 0;
}
