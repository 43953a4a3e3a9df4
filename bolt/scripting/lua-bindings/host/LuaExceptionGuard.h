#pragma once

#include <cstdio>
#include <exception>
#include <utility>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace bolt {

// Runs native code called from a script so that a C++ exception never unwinds through the
// interpreter (built as C, it longjmps): the exception becomes a script error. The error is raised
// only after the try block, and with it every C++ object of the call, is gone.
// Returns what the body returns (the number of results pushed).
template <class Body>
int luaCatchException(lua_State* L, Body&& body) {
    char message[512];
    message[0] = '\0';
    bool failed = false;
    int results = 0;
    try {
        results = std::forward<Body>(body)();
    } catch (const std::exception& e) {
        std::snprintf(message, sizeof(message), "%s", e.what());
        failed = true;
    } catch (...) {
        std::snprintf(message, sizeof(message), "unknown native exception");
        failed = true;
    }
    if (failed) return luaL_error(L, "native exception: %s", message);
    return results;
}

}  // namespace bolt
