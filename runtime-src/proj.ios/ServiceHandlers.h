#pragma once

// Calls a script handler that a native service class keeps as a bridge function id: the function,
// then one table of results (or none), on the engine's script stack. An id of 0, an id the bridge
// does not know, or no script engine skips the call.

#include "bolt/scripting/lua-bindings/host/LuaStack.h"

namespace mirbolt {

void callScriptHandler(int functionId, const bolt::LuaScriptValueMap& results);
void callScriptHandlerWithoutArguments(int functionId);

}  // namespace mirbolt
