#include "bolt/scripting/lua-bindings/preloads/LuaExtensions.h"

#include <lua.hpp>

#include "bolt/foundation/Log.h"
#include "bolt/scripting/lua-bindings/preloads/EmbeddedFile.h"

namespace bolt {
namespace lua_extensions {
// Generated from LuaSocket's installed script modules (cmake/BoltLuaExtensions.cmake).
extern const EmbeddedFile kLuaSocketScripts[];
extern const std::size_t kLuaSocketScriptsCount;
}  // namespace lua_extensions
}  // namespace bolt

namespace bolt {
namespace lua_preload_detail {

struct Preload {
    const char* name;
    lua_CFunction open;
};

// Pushes "package"."preload" and returns true, or pushes nothing and returns false when the package
// library is not open.
bool pushPreloadTable(lua_State* L) {
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "preload");
        if (lua_istable(L, -1)) {
            lua_remove(L, -2);
            return true;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    BOLT_LOG("script libraries: no package.preload table; nothing preloaded");
    return false;
}

// Leaves the stack as it found it.
void preloadFunctions(lua_State* L, const Preload* entries, std::size_t count) {
    if (!pushPreloadTable(L)) return;
    for (std::size_t i = 0; i < count; ++i) {
        lua_pushcfunction(L, entries[i].open);
        lua_setfield(L, -2, entries[i].name);
    }
    lua_pop(L, 1);
}

}  // namespace lua_preload_detail
}  // namespace bolt

int lua_bolt_open_extension_preloads(lua_State* L) {
    using namespace bolt::lua_preload_detail;
    static const Preload kPreloads[] = {
        {"cjson", luaopen_cjson}, {"zlib", luaopen_zlib},         {"pack", luaopen_pack},
        {"lfs", luaopen_lfs},     {"lsqlite3", luaopen_lsqlite3},
    };
    preloadFunctions(L, kPreloads, sizeof(kPreloads) / sizeof(kPreloads[0]));
    pb_open_module(L);
    return 1;
}

int lua_bolt_preload_socket_library(lua_State* L) {
    using namespace bolt::lua_preload_detail;
    static const Preload kNative[] = {{"socket.core", luaopen_socket_core}, {"mime.core", luaopen_mime_core}};
    preloadFunctions(L, kNative, sizeof(kNative) / sizeof(kNative[0]));

    using bolt::lua_extensions::kLuaSocketScripts;
    using bolt::lua_extensions::kLuaSocketScriptsCount;
    if (!pushPreloadTable(L)) return 1;
    for (std::size_t i = 0; i < kLuaSocketScriptsCount; ++i) {
        const bolt::EmbeddedFile& file = kLuaSocketScripts[i];
        // "=" makes error messages name the module rather than a file that is not on disk.
        lua_pushfstring(L, "=%s", file.name);
        const int status =
            luaL_loadbuffer(L, reinterpret_cast<const char*>(file.data), file.size, lua_tostring(L, -1));
        if (status != 0) {
            BOLT_LOG("lua_bolt_preload_socket_library: %s does not compile: %s", file.name,
                     lua_tostring(L, -1));
            lua_pop(L, 2);
            continue;
        }
        lua_setfield(L, -3, file.name);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return 1;
}
