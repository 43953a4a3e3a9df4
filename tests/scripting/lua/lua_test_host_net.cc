// Loopback servers for the Lua test scripts. A script gets a server object with methods:
//
//     local http = testhost.httpServer()          -- or testhost.httpsServer([trusted = true])
//     http:route("GET", "/a", {status = 201, body = "x", headers = {{"X-A", "1"}}})
//     http:echo("/echo")                          -- any method: 200, the request body, X-Method
//     http:delayed("/slow", 1500, {body = "late"})
//     http:held("/gate", {body = "x"})  http:release("/gate")  -- answers wait for the release
//     http:serveBytes("/f", bytes)  http:serveFolder("/files/", folder)
//     http:url("/a")  http:port()  http:requests()  http:requestCount("/a")  http:clearRequests()
//     http:stop()
//
//     local ws = testhost.wsServer()             -- or testhost.wssServer([trusted = true])
//     ws:url()  ws:send(data, binary, frameSize)  ws:closeAll()  ws:messages()  ws:frames()
//     ws:offeredProtocols()  ws:openConnections()  ws:setEchoFrameSize(n)
//
// Servers live until the script ends (or stop is called).

#include "tests/scripting/lua/lua_test_host_net.h"

#include <cctype>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "bolt/network/TransferSecurity.h"
#include "bolt/network/http/HttpClient.h"
#include "bolt/scripting/lua-bindings/host/LuaExceptionGuard.h"
#include "tests/support/net/LoopbackHttpServer.h"
#include "tests/support/net/LoopbackWebSocketServer.h"
#include "tests/support/net/TempFolder.h"
#include "tests/support/net/TestCertificate.h"

namespace lua_test_host_net {

using bolt::luaCatchException;
using bolt::testnet::LoopbackHttpServer;
using bolt::testnet::LoopbackWebSocketServer;

namespace {

// Registry keys of the two metatables. makeMetatable() creates a table under each name and
// luaL_checkudata compares against it, so a web-socket object passed to an HTTP method is refused.
constexpr const char* kHttpMeta = "testhost.HttpServer";
constexpr const char* kWsMeta = "testhost.WsServer";

// These vectors own the servers. The Lua objects hold bare addresses, so a server object is usable
// until reset() empties the vectors, and collecting the Lua object stops nothing.
std::vector<std::unique_ptr<LoopbackHttpServer>> httpServers;
std::vector<std::unique_ptr<LoopbackWebSocketServer>> wsServers;
// Created by the first HTTPS or WSS server and shared by later ones until reset().
std::unique_ptr<bolt::testnet::TempFolder> certificateFolder;

// Reads the server address out of the userdata at argument 1. The slot is untyped memory, so meta
// is what ties it to T: pass kHttpMeta with LoopbackHttpServer and kWsMeta with
// LoopbackWebSocketServer. A wrong argument raises a Lua error, which can leave by longjmp and
// skip destructors, so call this before creating C++ objects that own anything.
template <class T>
T* serverAt(lua_State* L, const char* meta) {
    auto** slot = static_cast<T**>(luaL_checkudata(L, 1, meta));
    if (!*slot) luaL_error(L, "the server was stopped");
    return *slot;
}

// Reads one text field and leaves the stack as it was. The explicit length keeps zero bytes inside
// the text. A missing field, or one that is neither a string nor a number, gives the fallback.
std::string stringField(lua_State* L, int table, const char* name, const char* fallback) {
    lua_getfield(L, table, name);
    size_t length = 0;
    // lua_isstring also accepts numbers, so body = 12 arrives as "12". The conversion changes the
    // stack copy, not the script's table.
    const char* text = lua_isstring(L, -1) ? lua_tolstring(L, -1, &length) : nullptr;
    std::string value = text ? std::string(text, length) : std::string(fallback);
    // The text must be copied before this pop, because Lua guarantees the pointer just while the
    // value is on the stack.
    lua_pop(L, 1);
    return value;
}

// {status = , body = , contentType = , headers = {{name, value}, ...}}; every field optional.
LoopbackHttpServer::Response responseAt(lua_State* L, int index) {
    LoopbackHttpServer::Response response;
    // An omitted argument is not a table either, so a call without a response table gets the
    // default Response.
    if (!lua_istable(L, index)) return response;
    lua_getfield(L, index, "status");
    // lua_isnumber accepts numeric strings too, so status = "201" works. Anything else keeps the
    // default status.
    if (lua_isnumber(L, -1)) response.status = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    response.body = stringField(L, index, "body", "");
    response.contentType = stringField(L, index, "contentType", "text/plain");
    lua_getfield(L, index, "headers");
    if (lua_istable(L, -1)) {
        // Walks the array part from 1 and ends at the first entry that is not a table. With
        // {{"X-A", "1"}}, entry 1 is read and entry 2 is nil, which ends the loop. Pairs after a
        // gap are not read.
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (!lua_istable(L, -1)) {
                // Drops the entry that ended the loop, so the headers table is on top again for
                // the pop after it.
                lua_pop(L, 1);
                break;
            }
            lua_rawgeti(L, -1, 1);
            // The pair table has moved from -1 to -2 because the name was pushed above it.
            lua_rawgeti(L, -2, 2);
            const char* name = lua_tostring(L, -2);
            const char* value = lua_tostring(L, -1);
            // lua_tostring gives null for a value that is neither string nor number, and such a
            // pair is skipped. Both texts are copied here, while they are still on the stack.
            if (name && value) response.headers.emplace_back(name, value);
            // Removes the value, the name and the pair table. The next round reads its entry from
            // index -1, so the headers table has to be on top.
            lua_pop(L, 3);
        }
    }
    // Pops the "headers" value whether or not it was a table.
    lua_pop(L, 1);
    return response;
}

// Leaves a new userdata on the stack that holds just the server's address. The method tables
// register no __gc, so ownership stays with httpServers or wsServers. open() must have run first:
// without the metatable the object would have no methods and serverAt() would refuse it.
void pushServerObject(lua_State* L, void* server, const char* meta) {
    auto** slot = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
    *slot = server;
    luaL_getmetatable(L, meta);
    // Pops the metatable, which leaves the userdata on top as the caller's return value.
    lua_setmetatable(L, -2);
}

// ---- HTTP ----

int httpUrl(lua_State* L) {
    auto* server = serverAt<LoopbackHttpServer>(L, kHttpMeta);
    // The path may be left out. The pointer stays valid inside the lambda because the argument
    // remains at stack index 2.
    const char* path = luaL_optstring(L, 2, "");
    // Server calls and string building can throw, and a C++ exception must not unwind through
    // Lua's C frames, so the body runs inside luaCatchException.
    return luaCatchException(L, [&] {
        const std::string url = server->url(path);
        lua_pushlstring(L, url.data(), url.size());
        return 1;
    });
}

int httpPort(lua_State* L) {
    lua_pushinteger(L, serverAt<LoopbackHttpServer>(L, kHttpMeta)->port());
    return 1;
}

int httpRoute(lua_State* L) {
    auto* server = serverAt<LoopbackHttpServer>(L, kHttpMeta);
    // Arguments are checked outside the guard, before any C++ object exists that a Lua error could
    // skip over. The same strings are then fetched again inside the lambda.
    luaL_checkstring(L, 2);
    luaL_checkstring(L, 3);
    return luaCatchException(L, [&] {
        // The response is built once, at registration, and the handler keeps its own copy. Later
        // changes to the script's table have no effect on the answers, and the handler needs no
        // Lua state when a request arrives.
        LoopbackHttpServer::Response response = responseAt(L, 4);
        server->route(lua_tostring(L, 2), lua_tostring(L, 3),
                      [response](const bolt::testnet::RecordedRequest&) { return response; });
        return 0;
    });
}

int httpEcho(lua_State* L) {
    auto* server = serverAt<LoopbackHttpServer>(L, kHttpMeta);
    luaL_checkstring(L, 2);
    return luaCatchException(L, [&] {
        // The handler is registered for the method "*" and captures nothing: the whole answer
        // comes from the request it is given.
        server->route("*", lua_tostring(L, 2), [](const bolt::testnet::RecordedRequest& request) {
            LoopbackHttpServer::Response response;
            response.body = request.body;
            const std::string type = request.header("Content-Type");
            // Without a Content-Type in the request, the Response's default type stays.
            if (!type.empty()) response.contentType = type;
            response.headers.emplace_back("X-Method", request.method);
            return response;
        });
        return 0;
    });
}

int httpDelayed(lua_State* L) {
    auto* server = serverAt<LoopbackHttpServer>(L, kHttpMeta);
    luaL_checkstring(L, 2);
    // The delay is required and is in milliseconds. It is checked here, outside the guard, like
    // the path.
    const int delayMs = static_cast<int>(luaL_checkinteger(L, 3));
    return luaCatchException(L, [&] {
        server->delayed(lua_tostring(L, 2), delayMs, responseAt(L, 4));
        return 0;
    });
}

// The response table is argument 3 here, not 4 as in route and delayed, since there is neither a
// method nor a delay.
int httpHeld(lua_State* L) {
    auto* server = serverAt<LoopbackHttpServer>(L, kHttpMeta);
    luaL_checkstring(L, 2);
    return luaCatchException(L, [&] {
        server->held(lua_tostring(L, 2), responseAt(L, 3));
        return 0;
    });
}

int httpRelease(lua_State* L) {
    auto* server = serverAt<LoopbackHttpServer>(L, kHttpMeta);
    luaL_checkstring(L, 2);
    return luaCatchException(L, [&] {
        // The path has to be the one given to held().
        server->release(lua_tostring(L, 2));
        return 0;
    });
}

int httpServeBytes(lua_State* L) {
    auto* server = serverAt<LoopbackHttpServer>(L, kHttpMeta);
    luaL_checkstring(L, 2);
    luaL_checkstring(L, 3);
    return luaCatchException(L, [&] {
        size_t length = 0;
        // Fetched with its length, so binary content with zero bytes is served whole.
        const char* bytes = lua_tolstring(L, 3, &length);
        server->serveBytes(lua_tostring(L, 2), std::string(bytes, length));
        return 0;
    });
}

int httpServeFolder(lua_State* L) {
    auto* server = serverAt<LoopbackHttpServer>(L, kHttpMeta);
    luaL_checkstring(L, 2);
    luaL_checkstring(L, 3);
    return luaCatchException(L, [&] {
        // Both arguments are passed as C strings, so the URL prefix and the folder name end at the
        // first zero byte.
        server->serveFolder(lua_tostring(L, 2), lua_tostring(L, 3));
        return 0;
    });
}

// {{method =, path =, target =, body =, headers = {lower-case name = value}}, ...}
int httpRequests(lua_State* L) {
    auto* server = serverAt<LoopbackHttpServer>(L, kHttpMeta);
    return luaCatchException(L, [&] {
        // Holds its own copy of the request list, so the loop does not depend on what the server
        // records meanwhile.
        const auto requests = server->requests();
        lua_createtable(L, static_cast<int>(requests.size()), 0);
        int index = 0;
        for (const auto& request : requests) {
            lua_createtable(L, 0, 5);
            lua_pushlstring(L, request.method.data(), request.method.size());
            lua_setfield(L, -2, "method");
            lua_pushlstring(L, request.path.data(), request.path.size());
            lua_setfield(L, -2, "path");
            lua_pushlstring(L, request.target.data(), request.target.size());
            lua_setfield(L, -2, "target");
            lua_pushlstring(L, request.body.data(), request.body.size());
            lua_setfield(L, -2, "body");
            lua_newtable(L);
            for (const auto& header : request.headers) {
                std::string name = header.first;
                // The cast to unsigned char is needed because std::tolower is undefined for
                // negative values, which a byte above 127 gives where char is signed.
                for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                lua_pushlstring(L, header.second.data(), header.second.size());
                // Names are lower-cased, so a script reads headers["content-type"] however the
                // client spelled it. If a header occurs twice, the later value replaces the
                // earlier one.
                lua_setfield(L, -2, name.c_str());
            }
            lua_setfield(L, -2, "headers");
            // The pre-increment makes the first request entry 1, as Lua arrays expect. The call
            // also pops the request table, which leaves the result table on top.
            lua_rawseti(L, -2, ++index);
        }
        return 1;
    });
}

int httpRequestCount(lua_State* L) {
    auto* server = serverAt<LoopbackHttpServer>(L, kHttpMeta);
    // The path is required, unlike in url().
    const char* path = luaL_checkstring(L, 2);
    lua_pushinteger(L, server->requestCount(path));
    return 1;
}

int httpClearRequests(lua_State* L) {
    serverAt<LoopbackHttpServer>(L, kHttpMeta)->clearRequests();
    return 0;
}

// The stopped server stays in httpServers, and reset() destroys it.
int httpStop(lua_State* L) {
    auto* server = serverAt<LoopbackHttpServer>(L, kHttpMeta);
    return luaCatchException(L, [&] {
        server->stop();
        return 0;
    });
}

// A certificate for 127.0.0.1 in the script's certificate folder; `trusted` makes the client's
// transfers trust it.
bolt::testnet::TestCertificate makeCertificate(bool trusted) {
    if (!certificateFolder) certificateFolder = std::make_unique<bolt::testnet::TempFolder>("bolt-lua-cert");
    // Not set back by reset(), so certificate names do not repeat within a process: server1,
    // server2, and so on, even across scripts.
    static int made = 0;
    const auto certificate =
        bolt::testnet::TestCertificate::create(certificateFolder->path(), "server" + std::to_string(++made));
    // An untrusted certificate leaves the client's setting alone, so trust set up by an earlier
    // server in the same script remains.
    if (trusted) bolt::network::TransferSecurity::setTrustedCaFile(certificate.certificatePemPath);
    return certificate;
}

// Shared start path of httpServer and httpsServer. trusted matters just when secure is true,
// because a plain server makes no certificate.
int startHttp(lua_State* L, bool secure, bool trusted) {
    return luaCatchException(L, [&] {
        auto server = secure ? std::make_unique<LoopbackHttpServer>(makeCertificate(trusted))
                             : std::make_unique<LoopbackHttpServer>();
        // On failure the local unique_ptr destroys the server, so httpServers holds started
        // servers and nothing else.
        if (!server->start()) throw std::runtime_error("the loopback HTTP server did not start");
        // Ownership moves first and the address is then read back from the vector, since the local
        // pointer is empty after the move. The vector may reallocate as it grows, but the server
        // objects it points to stay where they are.
        httpServers.push_back(std::move(server));
        pushServerObject(L, httpServers.back().get(), kHttpMeta);
        return 1;
    });
}

int httpServer(lua_State* L) {
    return startHttp(L, false, false);
}

// testhost.httpsServer([trusted]): trusted (the default) makes the client trust its certificate.
int httpsServer(lua_State* L) {
    // To get an untrusted server the script must pass false: lua_toboolean counts 0 and "" as
    // true.
    const bool trusted = lua_isnoneornil(L, 1) || lua_toboolean(L, 1);
    return startHttp(L, true, trusted);
}

// ---- web sockets ----

int wsUrl(lua_State* L) {
    auto* server = serverAt<LoopbackWebSocketServer>(L, kWsMeta);
    return luaCatchException(L, [&] {
        const std::string url = server->url();
        lua_pushlstring(L, url.data(), url.size());
        return 1;
    });
}

// Takes data, an optional binary flag and an optional frame size. Data is read with its length, so
// zero bytes are sent too.
int wsSend(lua_State* L) {
    auto* server = serverAt<LoopbackWebSocketServer>(L, kWsMeta);
    luaL_checkstring(L, 2);
    const bool binary = lua_toboolean(L, 3) != 0;
    // The frame size defaults to 0. It must not be negative, because the conversion to size_t
    // would turn -1 into the largest possible size.
    const size_t frameSize = static_cast<size_t>(luaL_optinteger(L, 4, 0));
    return luaCatchException(L, [&] {
        size_t length = 0;
        const char* data = lua_tolstring(L, 2, &length);
        server->send(std::string(data, length), binary, frameSize);
        return 0;
    });
}

int wsCloseAll(lua_State* L) {
    auto* server = serverAt<LoopbackWebSocketServer>(L, kWsMeta);
    return luaCatchException(L, [&] {
        server->closeAll();
        return 0;
    });
}

// The size is required here, while send() has a default for its own.
int wsSetEchoFrameSize(lua_State* L) {
    auto* server = serverAt<LoopbackWebSocketServer>(L, kWsMeta);
    server->setEchoFrameSize(static_cast<size_t>(luaL_checkinteger(L, 2)));
    return 0;
}

int wsMessages(lua_State* L) {
    auto* server = serverAt<LoopbackWebSocketServer>(L, kWsMeta);
    return luaCatchException(L, [&] {
        // A local copy, as in httpRequests(); each message becomes a table of its kind and its
        // bytes.
        const auto messages = server->receivedMessages();
        lua_createtable(L, static_cast<int>(messages.size()), 0);
        int index = 0;
        for (const auto& message : messages) {
            lua_createtable(L, 0, 2);
            lua_pushboolean(L, message.binary);
            lua_setfield(L, -2, "binary");
            lua_pushlstring(L, message.data.data(), message.data.size());
            lua_setfield(L, -2, "data");
            lua_rawseti(L, -2, ++index);
        }
        return 1;
    });
}

// Describes each frame by opcode, final flag and payload size. The content is not included;
// wsMessages() gives the data.
int wsFrames(lua_State* L) {
    auto* server = serverAt<LoopbackWebSocketServer>(L, kWsMeta);
    return luaCatchException(L, [&] {
        const auto frames = server->receivedFrames();
        lua_createtable(L, static_cast<int>(frames.size()), 0);
        int index = 0;
        for (const auto& frame : frames) {
            lua_createtable(L, 0, 3);
            lua_pushinteger(L, frame.opcode);
            lua_setfield(L, -2, "opcode");
            lua_pushboolean(L, frame.fin);
            lua_setfield(L, -2, "fin");
            lua_pushinteger(L, static_cast<lua_Integer>(frame.size));
            lua_setfield(L, -2, "size");
            lua_rawseti(L, -2, ++index);
        }
        return 1;
    });
}

int wsOfferedProtocols(lua_State* L) {
    auto* server = serverAt<LoopbackWebSocketServer>(L, kWsMeta);
    return luaCatchException(L, [&] {
        const auto offered = server->offeredProtocols();
        lua_createtable(L, static_cast<int>(offered.size()), 0);
        int index = 0;
        // The result is a flat array of strings rather than of tables.
        for (const auto& text : offered) {
            lua_pushlstring(L, text.data(), text.size());
            lua_rawseti(L, -2, ++index);
        }
        return 1;
    });
}

int wsOpenConnections(lua_State* L) {
    lua_pushinteger(L, serverAt<LoopbackWebSocketServer>(L, kWsMeta)->openConnections());
    return 1;
}

int wsStop(lua_State* L) {
    auto* server = serverAt<LoopbackWebSocketServer>(L, kWsMeta);
    return luaCatchException(L, [&] {
        server->stop();
        return 0;
    });
}

// The web-socket counterpart of startHttp(), with the same order: start, hand over ownership, then
// expose the address. The objects get kWsMeta, so they carry the web-socket methods.
int startWs(lua_State* L, bool secure, bool trusted) {
    return luaCatchException(L, [&] {
        auto server = secure ? std::make_unique<LoopbackWebSocketServer>(makeCertificate(trusted))
                             : std::make_unique<LoopbackWebSocketServer>();
        if (!server->start()) throw std::runtime_error("the loopback web-socket server did not start");
        wsServers.push_back(std::move(server));
        pushServerObject(L, wsServers.back().get(), kWsMeta);
        return 1;
    });
}

int wsServer(lua_State* L) {
    return startWs(L, false, false);
}

// testhost.wssServer([trusted]): over TLS; trusted (the default) makes the client trust it.
int wssServer(lua_State* L) {
    // Same rule as in httpsServer(): nil or no argument means trusted, and false turns it off.
    const bool trusted = lua_isnoneornil(L, 1) || lua_toboolean(L, 1);
    return startWs(L, true, trusted);
}

// testhost.setHttpTimeout(seconds): the HTTP client's connect time-out (30 s by default).
int setHttpTimeout(lua_State* L) {
    const int seconds = static_cast<int>(luaL_checkinteger(L, 1));
    // Changes the shared client instance, not one request, so the value holds until reset() puts
    // 30 back.
    bolt::network::HttpClient::getInstance()->setTimeoutForConnect(seconds);
    return 0;
}

// Creates the metatable and fills it with the methods. The net effect on the stack must be zero,
// because open() still needs the testhost table on top afterwards.
void makeMetatable(lua_State* L, const char* meta, const luaL_Reg* methods) {
    luaL_newmetatable(L, meta);
    lua_pushvalue(L, -1);
    // Pointing __index at the metatable itself is what lets http:url() find its method there.
    // setfield pops its value, hence the extra copy pushed before it.
    lua_setfield(L, -2, "__index");
    // With a null library name, luaL_register writes into the table on top of the stack, up to the
    // null entry that ends the list.
    luaL_register(L, nullptr, methods);
    lua_pop(L, 1);
}

}  // namespace

void open(lua_State* L) {
    static const luaL_Reg httpMethods[] = {{"url", httpUrl},
                                           {"port", httpPort},
                                           {"route", httpRoute},
                                           {"echo", httpEcho},
                                           {"delayed", httpDelayed},
                                           {"held", httpHeld},
                                           {"release", httpRelease},
                                           {"serveBytes", httpServeBytes},
                                           {"serveFolder", httpServeFolder},
                                           {"requests", httpRequests},
                                           {"requestCount", httpRequestCount},
                                           {"clearRequests", httpClearRequests},
                                           {"stop", httpStop},
                                           {nullptr, nullptr}};
    static const luaL_Reg wsMethods[] = {{"url", wsUrl},
                                         {"send", wsSend},
                                         {"closeAll", wsCloseAll},
                                         {"setEchoFrameSize", wsSetEchoFrameSize},
                                         {"messages", wsMessages},
                                         {"frames", wsFrames},
                                         {"offeredProtocols", wsOfferedProtocols},
                                         {"openConnections", wsOpenConnections},
                                         {"stop", wsStop},
                                         {nullptr, nullptr}};
    // The metatables are made before the functions that create servers become reachable.
    makeMetatable(L, kHttpMeta, httpMethods);
    makeMetatable(L, kWsMeta, wsMethods);
    static const luaL_Reg functions[] = {
        {"httpServer", httpServer}, {"httpsServer", httpsServer},       {"wsServer", wsServer},
        {"wssServer", wssServer},   {"setHttpTimeout", setHttpTimeout}, {nullptr, nullptr}};
    luaL_register(L, nullptr, functions);
}

void reset() {
    // Destroys the servers before the certificate folder, so the certificate files outlast the
    // servers that were created with them.
    wsServers.clear();
    httpServers.clear();
    certificateFolder.reset();
    bolt::network::TransferSecurity::setTrustedCaFile("");
    // Must stay equal to the client's default connect time-out, given as 30 s at setHttpTimeout().
    bolt::network::HttpClient::getInstance()->setTimeoutForConnect(30);
}

}  // namespace lua_test_host_net
