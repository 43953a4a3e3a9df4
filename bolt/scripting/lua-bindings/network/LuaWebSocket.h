#pragma once

// "bt.WebSocket": web-socket connections for scripts. A LuaWebSocket is at once the engine's client
// and its own receiver; each report of the client (on the main thread) becomes a call of the
// script function registered for it. Scripts name the events 0 opened, 1 message, 2 closed and
// 3 error; they are kept as the handler kinds 16 to 19. The opened, closed and error handlers get
// the empty string; the message handler gets the text as a string, or a binary message as an array
// of byte values.
//
// A socket lives as long as its script object: collecting it removes its handlers and closes the
// connection without calling the close handler.

#include <string>
#include <vector>

#include "bolt/network/websocket/WebSocket.h"

struct lua_State;

class LuaWebSocket : public bolt::network::WebSocket, public bolt::network::WebSocket::Delegate {
public:
    LuaWebSocket();
    ~LuaWebSocket() override;

    // init with itself as the receiver. A URL that cannot be connected (not ws:// or wss://, no
    // host, a bad port) starts nothing; the script still hears of it, on the main thread, as an
    // error followed by a close, and the socket then reads as closed.
    void start(const std::string& url, const std::vector<std::string>* protocols);
    // The client's ready state; closed for a socket whose URL could not be used.
    int scriptReadyState() const;

    void onOpen(bolt::network::WebSocket* ws) override;
    void onMessage(bolt::network::WebSocket* ws, const bolt::network::WsMessagePayload& data) override;
    void onClose(bolt::network::WebSocket* ws) override;
    void onError(bolt::network::WebSocket* ws, const bolt::network::WebSocket::ErrorCode& error) override;

    // The script collector: deletes the socket, or, while one of its own reports is being handed
    // to a script (the collector can run inside that call), right after that report.
    static void destroyFromScript(LuaWebSocket* socket);

private:
    class ReportScope;

    void sendCommonEvent(int kind);
    void leaveReport();

    int _reportDepth = 0;
    bool _destroyPending = false;
    bool _unusableUrl = false;
    // Names this socket in tasks queued for later, which must not reach a later socket that
    // happens to live at the same address.
    unsigned long _serial = 0;
};

// Registers "bt.WebSocket" into the module table "bt" of the table on top of the stack. Returns 1.
int lua_bolt_open_websocket(lua_State* L);
// Stores "registerScriptHandler" and "unregisterScriptHandler" into the class table registered as
// "bt.WebSocket". Nothing for a null state; returns 1.
int lua_bolt_open_websocket_handlers(lua_State* L);
