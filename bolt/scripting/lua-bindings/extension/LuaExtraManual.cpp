#include "bolt/scripting/lua-bindings/extension/LuaExtraManual.h"

#include <string>

#include "bolt/extra_libs/src/extra/HTTPRequest.h"
#include "bolt/extra_libs/src/extra/NativeHelpers.h"
#include "bolt/scripting/lua-bindings/core/LuaCoreManualDetail.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaExceptionGuard.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

namespace bolt {
namespace core_manual {
// Named rather than anonymous: the unity build puts several binding files into one unit.
namespace extra_manual {

using extra::HTTPRequest;
using bolt::Native;

// Sends {name, total, dltotal, request} to the listener. The stack is left as it is: the frame
// running the main loop may be a script's own (a loop driven from a script), and callHandler takes
// only what it is given.
void sendRequestEvent(int listener, HTTPRequest* request, const extra::HTTPRequestEvent& event) {
    LuaEngine* engine = LuaEngine::peekInstance();
    if (engine == nullptr) return;
    LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    lua_newtable(L);
    lua_pushstring(L, event.name);
    lua_setfield(L, -2, "name");
    if (std::string(event.name) == "progress") {
        lua_pushnumber(L, static_cast<lua_Number>(event.total));
        lua_setfield(L, -2, "total");
        lua_pushnumber(L, static_cast<lua_Number>(event.downloaded));
        lua_setfield(L, -2, "dltotal");
    }
    object_to_luaval<HTTPRequest>(L, "HTTPRequest", request);
    lua_setfield(L, -2, "request");
    stack->callHandler(listener, 1);
}

// (class, listener function, url, method = GET): the request, or nil without a URL.
HTTPRequest* requestFromArguments(lua_State* L) {
    std::string url;
    if (!lua_isstring(L, 3) || !luaval_to_String(L, 3, &url, "HTTPRequest:createWithUrl")) return nullptr;
    int method = HTTPRequest::kGET;
    if (lua_isnumber(L, 4)) toIntChecked(lua_tonumber(L, 4), &method);
    const int listener = lua_isfunction(L, 2) ? toluafix_store_function(L, 2, 0) : 0;
    return HTTPRequest::createWithUrl(listener, url, method);
}

int createWithUrl(lua_State* L) {
    return luaCatchException(L, [&] {
        HTTPRequest* request = requestFromArguments(L);
        if (request == nullptr) return 0;
        object_to_luaval<HTTPRequest>(L, "HTTPRequest", request);
        return 1;
    });
}

int createHTTPRequest(lua_State* L) {
    return luaCatchException(L, [&] {
        HTTPRequest* request = requestFromArguments(L);
        if (request == nullptr) return 0;
        request->start();
        object_to_luaval<HTTPRequest>(L, "HTTPRequest", request);
        return 1;
    });
}

// {action = "clicked", buttonIndex = n} to the alert's listener.
void sendAlertEvent(int listener, int buttonIndex) {
    LuaEngine* engine = LuaEngine::peekInstance();
    if (engine == nullptr) return;
    LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    lua_newtable(L);
    lua_pushstring(L, "clicked");
    lua_setfield(L, -2, "action");
    lua_pushnumber(L, buttonIndex);
    lua_setfield(L, -2, "buttonIndex");
    stack->callHandler(listener, 1);
}

// (class, listener function).
int showAlert(lua_State* L) {
    return luaCatchException(L, [&] {
        Native::showAlert(lua_isfunction(L, 2) ? toluafix_store_function(L, 2, 0) : 0);
        return 0;
    });
}

}  // namespace extra_manual
}  // namespace core_manual
}  // namespace bolt

int registerExtraManualLua(lua_State* L) {
    if (L == nullptr) return 0;
    using namespace bolt::core_manual::extra_manual;
    bolt::extra::HTTPRequest::setScriptSink(&sendRequestEvent);
    bolt::Native::setAlertSink(&sendAlertEvent);
    static const luaL_Reg request[] = {{"createWithUrl", createWithUrl}};
    bolt::core_manual::setClassFunctions(L, "HTTPRequest", request);
    static const luaL_Reg network[] = {{"createHTTPRequest", createHTTPRequest}};
    bolt::core_manual::setClassFunctions(L, "Network", network);
    static const luaL_Reg native[] = {{"showAlert", showAlert}};
    bolt::core_manual::setClassFunctions(L, "Native", native);
    return 0;
}
