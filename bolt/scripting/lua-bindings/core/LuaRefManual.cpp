// Reference counting for scripts. Games keep objects alive across frames with retain and give them
// back with release or autorelease, so scripts keep all three; but a script may only give back
// references its scripts hold (its own retains, or a reference the engine handed over). A release
// beyond them would free an object the engine still uses, so it raises a script error instead.

#include "bolt/foundation/Ref.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/core/LuaCoreManualDetail.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

namespace bolt {
namespace core_manual {
// Named rather than anonymous: the unity build puts several binding files into one unit.
namespace references {

// The receiver and argument checks of the generated functions these replace, with their texts.
Ref* checkedReceiver(lua_State* L, const char* scriptName, const char* nativeName) {
    Ref* object = receiver<Ref>(L, "bt.Ref");
    if (!object) {
        luaL_error(L, "invalid arguments in function '%s'", nativeName);
        return nullptr;
    }
    const int argc = argumentCount(L);
    if (argc != 0) countError(L, kCountErrorSpaced, scriptName, argc, 0);
    return object;
}

int unbalancedError(lua_State* L, const char* scriptName, Ref* object) {
    return luaL_error(L,
                      "%s: the scripts hold no reference on this object to give back (reference count %d); "
                      "each release or autorelease from a script needs a retain from a script first",
                      scriptName, static_cast<int>(object->getReferenceCount()));
}

int Ref_retain(lua_State* L) {
    Ref* object = checkedReceiver(L, "bt.Ref:retain", "lua_bolt_Ref_retain");
    object->retain();
    toluafix_add_script_reference(L, object);
    lua_settop(L, 1);
    return 1;
}

int Ref_release(lua_State* L) {
    Ref* object = checkedReceiver(L, "bt.Ref:release", "lua_bolt_Ref_release");
    if (!toluafix_take_script_reference(L, object)) return unbalancedError(L, "bt.Ref:release", object);
    // The count is taken first: the last release destroys the object, which forgets its count.
    object->release();
    lua_settop(L, 1);
    return 1;
}

int Ref_autorelease(lua_State* L) {
    Ref* object = checkedReceiver(L, "bt.Ref:autorelease", "lua_bolt_Ref_autorelease");
    if (!toluafix_take_script_reference(L, object)) return unbalancedError(L, "bt.Ref:autorelease", object);
    object_to_luaval<Ref>(L, "bt.Ref", object->autorelease());
    return 1;
}

}  // namespace references

void openRefFunctions(lua_State* L) {
    using namespace references;
    static const luaL_Reg functions[] = {
        {"retain", Ref_retain},
        {"release", Ref_release},
        {"autorelease", Ref_autorelease},
    };
    setClassFunctions(L, "bt.Ref", functions);
}

}  // namespace core_manual
}  // namespace bolt
