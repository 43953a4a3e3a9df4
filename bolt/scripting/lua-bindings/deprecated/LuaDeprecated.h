#pragma once

// The older script interface that existing game code still calls: the global value classes
// "BTPoint", "BTRect" and "BTSize", the containers "BTArray" and "BTString", the labels
// "bt.LabelBMFont" and "bt.LabelTTF", the global matrix-stack functions, the array-taking forms of
// a few core functions and the cast that understands the older "BT" type names.

extern "C" {
#include <lua.h>
}

// Registers the deprecated classes and the four matrix-stack functions into the globals. Returns 0.
int lua_bolt_open_deprecated_classes(lua_State* L);

// Adds the "BTArray"-taking functions to the already registered core classes and replaces
// "tolua.cast" with the checked cast below. Returns 0 (also with no interpreter).
int lua_bolt_open_deprecated_array_helpers(lua_State* L);

namespace bolt::lua_deprecated {

// The script cast: tolua.cast(object, typeName). The type name may be a script type ("bt.Sprite"),
// a bare class name ("Sprite") or an older "BT" name ("BTSprite"). The object comes back under the
// new type only when it really is of that type (its own class, a base class, or a derived class
// its native object belongs to); otherwise, and for nil or an unknown type, the result is nil.
int checkedCast(lua_State* L);

}  // namespace bolt::lua_deprecated
