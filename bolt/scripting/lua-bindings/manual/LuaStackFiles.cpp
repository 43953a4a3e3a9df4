// How script code enters the interpreter: one chunk from bytes, and whole zip bundles of chunks.

#include <cstdlib>
#include <memory>
#include <string>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/scripting/lua-bindings/manual/LuaExceptionGuard.h"
#include "bolt/scripting/lua-bindings/manual/LuaScriptFiles.h"
#include "bolt/scripting/lua-bindings/manual/LuaStack.h"

extern "C" {
#include <lauxlib.h>
}

namespace bolt {
namespace lua_stack_files_detail {

// With no stack, the settings stay as default-constructed; loadChunksFromZip passes on whatever
// fromState returns without a check of its own.
script_files::CipherSettings cipherOf(const LuaStack* stack) {
    script_files::CipherSettings cipher;
    if (!stack) return cipher;
    cipher.enabled = stack->isCipherEnabled();
    cipher.key = stack->cipherKey();
    cipher.keyLength = static_cast<size_t>(stack->cipherKeyLength());
    cipher.signature = stack->signature();
    cipher.signatureLength = static_cast<size_t>(stack->signatureLength());
    return cipher;
}

// Compiles decoded bytes; "@" makes the interpreter name the file (keeping its end when it is
// long) in messages and tracebacks.
int compile(lua_State* L, const script_files::DecodedScript& script, const char* chunkName) {
    std::string name = std::string("@") + (chunkName ? chunkName : "?");
    // Fails the way luaL_loadbuffer does, with one message on the stack and a nonzero code, so a
    // caller handles both failures alike.
    if (script.status == script_files::DecodedScript::kUndecipherable) {
        lua_pushfstring(L, "%s: cannot decipher the script file (bad length word or wrong key)",
                        chunkName ? chunkName : "?");
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(L, reinterpret_cast<const char*>(script.bytes), script.length, name.c_str());
}

}  // namespace lua_stack_files_detail

// Only compiles, never runs: 0 leaves the chunk's function on top of the stack, any other code an
// error message. A null state gets LUA_ERRRUN and no message.
int LuaStack::loadChunk(lua_State* state, const char* bytes, int length, const char* chunkName) {
    if (!state) return LUA_ERRRUN;
    // Must come before the cast to size_t below, where a length of -1 would turn into an enormous
    // size.
    if (!bytes || length < 0) length = 0;
    script_files::DecodedScript script =
        script_files::decodeScriptFile(reinterpret_cast<const unsigned char*>(bytes ? bytes : ""),
                                       static_cast<size_t>(length), lua_stack_files_detail::cipherOf(this));
    return lua_stack_files_detail::compile(state, script, chunkName);
}

int LuaStack::loadChunksFromZip(lua_State* L) {
    if (lua_gettop(L) == 0) return 0;
    // Looks at the last argument, so a call with a leading self works too; numbers also pass,
    // since Lua converts them to strings.
    if (!lua_isstring(L, -1)) {
        lua_settop(L, 0);
        lua_pushboolean(L, 0);
        return 1;
    }
    LuaStack* stack = fromState(L);
    return luaCatchException(L, [&]() -> int {
        // Copied because clearing the stack drops the reference that keeps Lua's own string alive.
        auto name = std::make_unique<std::string>(lua_tostring(L, -1));
        lua_settop(L, 0);
        FileUtils* files = FileUtils::getInstance();
        std::string fullPath = files->fullPathForFilename(*name);
        ssize_t size = 0;
        std::unique_ptr<unsigned char, decltype(&std::free)> bytes(
            fullPath.empty() ? nullptr : files->getFileData(fullPath, "rb", &size), &std::free);

        lua_getglobal(L, "package");
        lua_getfield(L, -1, "preload");
        // An absolute index, still right inside the callback, where the compiled chunk lies on top
        // of the table.
        const int preload = lua_gettop(L);
        bool opened =
            bytes && size > 0 &&
            script_files::visitZipChunks(
                bytes.get(), static_cast<size_t>(size), lua_stack_files_detail::cipherOf(stack),
                [&](const std::string& module, script_files::DecodedScript& chunk) {
                    // A chunk that fails to compile is logged and its message popped; the callback
                    // returns nothing, so the remaining entries can still load and the result is
                    // not turned to false here.
                    if (lua_stack_files_detail::compile(L, chunk, module.c_str()) != 0) {
                        printLog("[LUA ERROR] %s: %s", name->c_str(), lua_tostring(L, -1));
                        lua_pop(L, 1);
                        return;
                    }
                    // Pops the function, leaving the stack level for the next entry. The chunk
                    // runs only when a script requires the module; a repeated name replaces the
                    // earlier chunk.
                    lua_setfield(L, preload, module.c_str());
                },
                [&](const std::string& entry, const char* reason) {
                    printLog("[LUA ERROR] %s: entry \"%s\" %s", name->c_str(), entry.c_str(), reason);
                });
        lua_settop(L, 0);
        // A file that gave no bytes returns false without this message.
        if (!opened && bytes) printLog("[LUA ERROR] %s: not a script archive", name->c_str());
        lua_pushboolean(L, opened ? 1 : 0);
        return 1;
    });
}

}  // namespace bolt
