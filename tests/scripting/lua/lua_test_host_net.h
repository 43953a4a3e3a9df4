#pragma once

// The Lua test host's loopback servers: HTTP, HTTPS and web-socket servers on 127.0.0.1 that a
// test script starts, shapes and inspects.

struct lua_State;

namespace lua_test_host_net {

// Adds "httpServer", "httpsServer", "wsServer", "wssServer" and "setHttpTimeout" to the table on
// top of the stack (the "testhost" table).
void open(lua_State* L);

// Stops every server the script started and puts the HTTP client's time-out and trusted
// certificate back; run after each script.
void reset();

}  // namespace lua_test_host_net
