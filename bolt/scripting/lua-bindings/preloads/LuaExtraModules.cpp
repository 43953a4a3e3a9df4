#include <lua.hpp>

#include "bolt/scripting/lua-bindings/auto/lua_bolt_nanovg_auto.hpp"
#include "bolt/scripting/lua-bindings/extension/LuaExtraManual.h"
#include "bolt/scripting/lua-bindings/extension/LuaNVGDrawNodeManual.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/touch/LuaNodeTouchApi.h"
#include "bolt/scripting/lua-bindings/preloads/LuaExtensions.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"
#include "bolt/scripting/lua-bindings/auto/lua_bolt_filters_auto.hpp"
#include "bolt/scripting/lua-bindings/auto/lua_bolt_extra_auto.hpp"

void lua_bolt_open_extra_modules() {
    lua_State* L = bolt::LuaEngine::getInstance()->getLuaStack()->getLuaState();
    lua_bolt_open_extension_preloads(L);
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        // The node touch functions and bt.LuaLoadChunksFromZIP. The generated extra classes (crypto,
        // native, network, HTTP request, filters, vector drawing, helper functions, store) join here
        // as their bindings are added.
        lua_bolt_open_node_touch_api(L);
        // Crypto, Native, Network and HTTPRequest with their constants in "bt".
        lua_bolt_bind_extra(L);
        registerExtraManualLua(L);
        // The image filters and filtered sprites ("bt.Filter" ... "bt.FilteredSpriteWithMulti").
        lua_bolt_bind_filters(L);
        // The vector-drawing nodes, then their functions that take point tables.
        lua_bolt_bind_nanovg(L);
        registerNVGDrawNodeManualLua(L);
    }
    lua_pop(L, 1);
    // The classes registered here and by the engine modules before take class-table writes and
    // the faster object reads too.
    toluafix_fix_class_writes(L);
    toluafix_speed_class_reads(L);
}
