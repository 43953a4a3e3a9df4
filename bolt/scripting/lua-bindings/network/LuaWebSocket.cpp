// The script web socket: the client's reports turned into script handler calls, and the script
// class "bt.WebSocket".

#include "bolt/scripting/lua-bindings/network/LuaWebSocket.h"

#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/legacy/LegacyArray.h"
#include "bolt/foundation/legacy/LegacyString.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

using bolt::ScriptHandlerMgr;
using bolt::network::WebSocket;
using bolt::network::WsMessagePayload;

// A named namespace: the library is built as unity files.
namespace lua_websocket_detail {

constexpr int kOpenedKind = int(ScriptHandlerMgr::HandlerType::SocketOpened);
constexpr int kMessageKind = int(ScriptHandlerMgr::HandlerType::SocketMessage);
constexpr int kClosedKind = int(ScriptHandlerMgr::HandlerType::SocketClosed);
constexpr int kErrorKind = int(ScriptHandlerMgr::HandlerType::SocketError);

}  // namespace lua_websocket_detail

// Counts one report in progress for as long as it lives.
class LuaWebSocket::ReportScope {
public:
    explicit ReportScope(LuaWebSocket* socket) : _socket(socket) { ++_socket->_reportDepth; }
    ~ReportScope() { _socket->leaveReport(); }
    ReportScope(const ReportScope&) = delete;
    ReportScope& operator=(const ReportScope&) = delete;

private:
    LuaWebSocket* _socket;
};

namespace lua_websocket_detail {

// The sockets alive, by serial number (main thread only). Never destroyed: the script state, and
// with it the sockets it holds, may close after static destruction has begun.
std::map<unsigned long, LuaWebSocket*>& liveSockets() {
    static auto* sockets = new std::map<unsigned long, LuaWebSocket*>();
    return *sockets;
}
unsigned long nextSerial = 0;

}  // namespace lua_websocket_detail

LuaWebSocket::LuaWebSocket() : _serial(++lua_websocket_detail::nextSerial) {
    lua_websocket_detail::liveSockets()[_serial] = this;
}

void LuaWebSocket::start(const std::string& url, const std::vector<std::string>* protocols) {
    if (init(*this, url, protocols)) return;
    _unusableUrl = true;
    const unsigned long serial = _serial;
    bolt::Director::getInstance()->getScheduler()->queueMainThreadTask([serial] {
        auto& sockets = lua_websocket_detail::liveSockets();
        auto found = sockets.find(serial);
        if (found == sockets.end()) return;
        LuaWebSocket* socket = found->second;
        ReportScope scope(socket);
        socket->sendCommonEvent(lua_websocket_detail::kErrorKind);
        socket->sendCommonEvent(lua_websocket_detail::kClosedKind);
    });
}

int LuaWebSocket::scriptReadyState() const {
    return _unusableUrl ? CLOSED : getReadyState();
}

LuaWebSocket::~LuaWebSocket() {
    lua_websocket_detail::liveSockets().erase(_serial);
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
    // Closed here, while this object is whole: the client's own destructor would otherwise report
    // the close to a receiver that is already half destroyed.
    close();
}

void LuaWebSocket::destroyFromScript(LuaWebSocket* socket) {
    if (!socket) return;
    if (socket->_reportDepth == 0) {
        delete socket;
        return;
    }
    // The client is in the middle of a report to this very object: no handler of it runs again,
    // and it goes once that report is over.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(socket);
    socket->_destroyPending = true;
}

void LuaWebSocket::leaveReport() {
    if (--_reportDepth > 0 || !_destroyPending) return;
    _destroyPending = false;
    // The client still runs code of its own after this report returns; delete after it.
    LuaWebSocket* socket = this;
    bolt::Director::getInstance()->getScheduler()->queueMainThreadTask([socket] { delete socket; });
}

void LuaWebSocket::sendCommonEvent(int kind) {
    const int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(this, kind);
    if (handler == 0) return;
    bolt::ScriptEngineProtocol* engine = bolt::ScriptEngineRegistry::getInstance()->getEngine();
    if (!engine) return;
    bolt::ScriptCommonData data(handler, "");
    bolt::ScriptEngineEvent event{bolt::kScriptEventCommon, &data};
    engine->sendScriptEvent(&event);
}

void LuaWebSocket::onOpen(WebSocket* ws) {
    auto* socket = dynamic_cast<LuaWebSocket*>(ws);
    if (!socket) return;
    ReportScope scope(socket);
    socket->sendCommonEvent(lua_websocket_detail::kOpenedKind);
}

void LuaWebSocket::onClose(WebSocket* ws) {
    auto* socket = dynamic_cast<LuaWebSocket*>(ws);
    if (!socket) return;
    ReportScope scope(socket);
    socket->sendCommonEvent(lua_websocket_detail::kClosedKind);
}

void LuaWebSocket::onError(WebSocket* ws, const WebSocket::ErrorCode&) {
    auto* socket = dynamic_cast<LuaWebSocket*>(ws);
    if (!socket) return;
    // A connection that could not be made is worth telling the script (the close follows).
    ReportScope scope(socket);
    socket->sendCommonEvent(lua_websocket_detail::kErrorKind);
}

void LuaWebSocket::onMessage(WebSocket* ws, const WsMessagePayload& data) {
    auto* socket = dynamic_cast<LuaWebSocket*>(ws);
    if (!socket) return;
    ReportScope scope(socket);
    const int handler =
        ScriptHandlerMgr::getInstance()->findObjectHandler(socket, lua_websocket_detail::kMessageKind);
    if (handler <= 0) return;
    bolt::LuaEngine* engine = bolt::LuaEngine::peekInstance();
    bolt::LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    lua_State* L = stack ? stack->getLuaState() : nullptr;
    if (!L) return;
    bolt::LuaStackFrame frame(L);
    if (!data.isBinary) {
        stack->pushString(data.bytes ? data.bytes : "", data.bytes ? static_cast<int>(data.len) : 0);
        stack->callHandler(handler, 1);
    } else {
        // A binary message without bytes is dropped.
        if (!data.bytes || data.len <= 0) return;
        bolt::LuaScriptValueList bytes;
        for (ssize_t i = 0; i < data.len; ++i)
            bytes.push_back(bolt::LuaScriptValue::fromInt(static_cast<unsigned char>(data.bytes[i])));
        stack->pushScriptValueList(bytes);
        stack->callHandler(handler, 1);
    }
}

// ---- script functions ----

namespace bolt::lua_websocket {
namespace {

constexpr const char* kType = "bt.WebSocket";

LuaWebSocket* self(lua_State* L) {
    return bolt::lua_binding::receiver<LuaWebSocket>(L, kType);
}

int collect(lua_State* L) {
    LuaWebSocket::destroyFromScript(self(L));
    return 0;
}

// A new socket connecting to the URL, pushed as a script object whose collection deletes it.
int pushNewSocket(lua_State* L, const std::string& url, const std::vector<std::string>* protocols) {
    auto* socket = new (std::nothrow) LuaWebSocket();
    if (!socket) return 0;
    socket->start(url, protocols);
    tolua_pushusertype(L, static_cast<void*>(socket), kType);
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

std::string stringAt(lua_State* L, int index) {
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return text ? std::string(text, length) : std::string();
}

int create(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, kType, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err))
        return lua_binding::raiseArgumentError(L, "create", &err);
    return pushNewSocket(L, stringAt(L, 2), nullptr);
}

int createByAProtocol(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, kType, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isstring(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err))
        return lua_binding::raiseArgumentError(L, "createByAProtocol", &err);
    const std::vector<std::string> protocols{stringAt(L, 3)};
    return pushNewSocket(L, stringAt(L, 2), &protocols);
}

int createByProtocolArray(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, kType, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isusertype(L, 3, "BTArray", 0, &err) || !tolua_isnoobj(L, 4, &err))
        return lua_binding::raiseArgumentError(L, "createByProtocolArray", &err);
    std::vector<std::string> protocols;
    if (auto* array = static_cast<__Array*>(tolua_tousertype(L, 3, nullptr))) {
        for (ssize_t i = 0; i < array->count(); ++i) {
            Ref* element = array->objectAtIndex(i);
            if (!element) break;
            // Elements are engine strings; anything else names no protocol.
            if (auto* text = dynamic_cast<__String*>(element)) protocols.emplace_back(text->getCString());
        }
    }
    return pushNewSocket(L, stringAt(L, 2), protocols.empty() ? nullptr : &protocols);
}

int getReadyState(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kType, 0, &err) || !tolua_isnoobj(L, 2, &err))
        return lua_binding::raiseArgumentError(L, "getReadyState", &err);
    LuaWebSocket* socket = self(L);
    lua_pushnumber(L, socket ? static_cast<lua_Number>(socket->scriptReadyState()) : -1);
    return 1;
}

int close(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kType, 0, &err) || !tolua_isnoobj(L, 2, &err))
        return lua_binding::raiseArgumentError(L, "close", &err);
    if (LuaWebSocket* socket = self(L)) socket->close();
    return 0;
}

int sendString(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kType, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err))
        return lua_binding::raiseArgumentError(L, "sendString", &err);
    LuaWebSocket* socket = self(L);
    size_t length = 0;
    const char* data = lua_tolstring(L, 2, &length);
    if (!socket || !data) return 0;
    // Text unless the bytes hold a zero byte; then every byte goes out as a binary frame.
    if (std::strlen(data) == length) {
        socket->sendText(std::string(data, length));
    } else {
        socket->sendBinary(reinterpret_cast<const unsigned char*>(data), static_cast<unsigned int>(length));
    }
    return 0;
}

int eventKindAt(lua_State* L, int index) {
    const lua_Number number = lua_tonumber(L, index);
    // Numbers beyond any kind read as a kind no event uses.
    if (!(number > -1.0e6 && number < 1.0e6)) return -1;
    return static_cast<int>(number) + lua_websocket_detail::kOpenedKind;
}

int registerScriptHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kType, 0, &err) || !toluafix_check_function(L, 2, "LUA_FUNCTION", 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err))
        return lua_binding::raiseArgumentError(L, "registerScriptHandler", &err);
    LuaWebSocket* socket = self(L);
    if (!socket) return 0;
    const int handler = toluafix_store_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(socket, handler, eventKindAt(L, 3));
    return 0;
}

int unregisterScriptHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kType, 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err))
        return lua_binding::raiseArgumentError(L, "unregisterScriptHandler", &err);
    if (LuaWebSocket* socket = self(L))
        ScriptHandlerMgr::getInstance()->unregisterScriptHandler(socket, eventKindAt(L, 2));
    return 0;
}

}  // namespace
}  // namespace bolt::lua_websocket

int lua_bolt_open_websocket(lua_State* L) {
    if (!L) return 0;
    using namespace bolt::lua_websocket;
    tolua_usertype(L, kType);
    tolua_module(L, "bt", 0);
    tolua_beginmodule(L, "bt");
    toluafix_cclass(L, "WebSocket", kType, "", collect);
    tolua_beginmodule(L, "WebSocket");
    // No engine object, so no holding frame: the script object owns the socket and stays on the
    // stack for the call, and a collection from inside one of its reports waits for the report.
    tolua_function(L, "create", create);
    tolua_function(L, "createByAProtocol", createByAProtocol);
    tolua_function(L, "createByProtocolArray", createByProtocolArray);
    tolua_function(L, "getReadyState", getReadyState);
    tolua_function(L, "close", close);
    tolua_function(L, "sendString", sendString);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int lua_bolt_open_websocket_handlers(lua_State* L) {
    if (!L) return 0;
    using namespace bolt::lua_websocket;
    static const luaL_Reg functions[] = {
        {"registerScriptHandler", registerScriptHandler},
        {"unregisterScriptHandler", unregisterScriptHandler},
    };
    bolt::lua_binding::installClassFunctions(L, kType, functions);
    return 1;
}
