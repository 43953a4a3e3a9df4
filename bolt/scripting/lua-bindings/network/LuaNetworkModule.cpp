/*
 * Opens the script networking features by handing openModule four openers in order; the WebSocket
 * class precedes its handler functions, which are stored into that class's table.
 */
#include "bolt/scripting/lua-bindings/network/LuaNetworkModule.h"

#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/network/LuaWebSocket.h"
#include "bolt/scripting/lua-bindings/network/LuaXMLHttpRequest.h"
#include "bolt/scripting/lua-bindings/preloads/LuaExtensions.h"

int lua_bolt_open_network_module(lua_State* L) {
    if (!L) return 0;
    return bolt::lua_binding::openModule(L, {lua_bolt_preload_socket_library, lua_bolt_open_websocket,
                                             lua_bolt_open_websocket_handlers, lua_bolt_open_xmlhttprequest});
}
