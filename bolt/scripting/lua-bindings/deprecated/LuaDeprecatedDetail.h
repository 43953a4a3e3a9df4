#pragma once

// What the deprecated binding files share among themselves; not for other areas.

extern "C" {
#include <lua.h>
}

#include <string>

namespace bolt::lua_deprecated {

// Each registers its classes into the module table on top of the stack (the globals).
void registerContainerClasses(lua_State* L);
void registerLabelClasses(lua_State* L);

// The script type a cast's type name stands for: the class map first ("Sprite" -> "bt.Sprite"),
// then an older "BT" name without its prefix ("BTSprite" -> "bt.Sprite"), else the name as given.
std::string resolveCastTypeName(const std::string& name);

}  // namespace bolt::lua_deprecated
