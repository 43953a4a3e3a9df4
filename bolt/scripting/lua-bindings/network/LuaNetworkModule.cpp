#include "bolt/scripting/lua-bindings/manual/LuaNetworkModule.h"

#include "bolt/scripting/lua-bindings/manual/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/manual/LuaWebSocket.h"
#include "bolt/scripting/lua-bindings/manual/LuaXMLHttpRequest.h"
#include "bolt/scripting/lua-bindings/manual/extensions/LuaExtensions.h"

int lua_bolt_open_network_module(lua_State* L) {
    if (!L) return 0;
    return bolt::lua_binding::openModule(L, {lua_bolt_preload_socket_library, lua_bolt_open_websocket,
                                             lua_bolt_open_websocket_handlers, lua_bolt_open_xmlhttprequest});
}
