// How script code enters the interpreter: one chunk from bytes, and whole zip bundles of chunks.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/scripting/lua-bindings/host/LuaExceptionGuard.h"
#include "bolt/scripting/lua-bindings/host/LuaScriptFiles.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"

extern "C" {
#include <lauxlib.h>
}

namespace bolt {
namespace lua_stack_files_detail {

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
    if (script.status == script_files::DecodedScript::kUndecipherable) {
        lua_pushfstring(L, "%s: cannot decipher the script file (bad length word or wrong key)",
                        chunkName ? chunkName : "?");
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(L, reinterpret_cast<const char*>(script.bytes), script.length, name.c_str());
}

}  // namespace lua_stack_files_detail

int LuaStack::loadChunk(lua_State* state, const char* bytes, int length, const char* chunkName) {
    if (!state) return LUA_ERRRUN;
    if (!bytes || length < 0) length = 0;
    script_files::DecodedScript script =
        script_files::decodeScriptFile(reinterpret_cast<const unsigned char*>(bytes ? bytes : ""),
                                       static_cast<size_t>(length), lua_stack_files_detail::cipherOf(this));
    return lua_stack_files_detail::compile(state, script, chunkName);
}

int LuaStack::loadChunksFromZip(lua_State* L) {
    if (lua_gettop(L) == 0) return 0;
    if (!lua_isstring(L, -1)) {
        lua_settop(L, 0);
        lua_pushboolean(L, 0);
        return 1;
    }
    LuaStack* stack = fromState(L);
    return luaCatchException(L, [&]() -> int {
        auto name = std::make_unique<std::string>(lua_tostring(L, -1));
        lua_settop(L, 0);
        FileUtils* files = FileUtils::getInstance();
        std::string fullPath = files->fullPathForFilename(*name);
        ssize_t size = 0;
        std::unique_ptr<unsigned char, decltype(&std::free)> bytes(
            fullPath.empty() ? nullptr : files->getFileData(fullPath, "rb", &size), &std::free);

        lua_getglobal(L, "package");
        lua_getfield(L, -1, "preload");
        const int preload = lua_gettop(L);
        bool opened =
            bytes && size > 0 &&
            script_files::visitZipChunks(
                bytes.get(), static_cast<size_t>(size), lua_stack_files_detail::cipherOf(stack),
                [&](const std::string& module, script_files::DecodedScript& chunk) {
                    if (lua_stack_files_detail::compile(L, chunk, module.c_str()) != 0) {
                        BOLT_LOG_ERROR("%s: %s", name->c_str(), lua_tostring(L, -1));
                        lua_pop(L, 1);
                        return;
                    }
                    lua_setfield(L, preload, module.c_str());
                },
                [&](const std::string& entry, const char* reason) {
                    BOLT_LOG_ERROR("%s: entry \"%s\" %s", name->c_str(), entry.c_str(), reason);
                });
        lua_settop(L, 0);
        if (!opened && bytes) BOLT_LOG_ERROR("%s: not a script archive", name->c_str());
        lua_pushboolean(L, opened ? 1 : 0);
        return 1;
    });
}

}  // namespace bolt

// The package searcher for scripts: finds a module along "package.path" through the file
// utilities and loads it with the stack (plain or enciphered).
namespace package_loader_detail {

// Steps of the searcher that need no interpreter: where the module is and its bytes.
struct FoundModule {
    bool found = false;
    std::string candidate;
    std::unique_ptr<unsigned char, decltype(&std::free)> bytes{nullptr, &std::free};
    ssize_t size = 0;
    // The relative names looked for through the search paths, for the message of a module not found.
    std::vector<std::string> relativeCandidates;
};

FoundModule findModule(const std::string& requested, const std::string& packagePath) {
    FoundModule result;
    std::string name = requested;
    size_t luac = name.rfind(".luac");
    if (luac != std::string::npos) {
        name.erase(luac);
    } else if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0) {
        name.erase(name.size() - 4);
    }
    if (!bolt::script_files::isSafeModuleName(name)) return result;
    for (char& c : name) {
        if (c == '.') c = '/';
    }

    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    size_t begin = 0;
    while (begin < packagePath.size()) {
        size_t end = packagePath.find(';', begin);
        if (end == std::string::npos) end = packagePath.size();
        std::string pattern = packagePath.substr(begin, end - begin);
        begin = end + 1;
        if (pattern.compare(0, 2, "./") == 0) pattern.erase(0, 2);
        size_t mark = pattern.find("?.lua");
        std::string prefix = mark == std::string::npos ? pattern : pattern.substr(0, mark);
        for (const char* suffix : {".luac", ".lua"}) {
            std::string candidate = prefix + name + suffix;
            if (!files->isFileExist(candidate)) {
                std::vector<std::string>& tried = result.relativeCandidates;
                if (mark != std::string::npos && !files->isAbsolutePath(candidate) &&
                    std::find(tried.begin(), tried.end(), candidate) == tried.end())
                    tried.push_back(candidate);
                continue;
            }
            ssize_t size = 0;
            unsigned char* bytes = files->getFileData(candidate, "rb", &size);
            result.found = true;
            result.candidate = candidate;
            result.bytes.reset(bytes);
            result.size = bytes ? size : 0;
            return result;
        }
    }
    return result;
}

// Lua's own searchers say where they looked ("\n\tno file '...'"); the bundle's script folders are
// said the same way: each relative name under each search path and resolution directory, as the
// file finder composes them.
std::string notFoundMessage(const std::vector<std::string>& candidates) {
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    std::string message;
    for (const std::string& candidate : candidates) {
        // Split as the finder splits a name: the resolution directory goes before the file's own name.
        const size_t cut = candidate.rfind('/') == std::string::npos ? 0 : candidate.rfind('/') + 1;
        const std::string directory = candidate.substr(0, cut);
        const std::string file = candidate.substr(cut);
        for (const std::string& searchPath : files->getSearchPaths()) {
            const std::string folder = files->searchPathFolder(searchPath) + directory;
            for (const std::string& resolution : files->getSearchResolutionsOrder())
                message += "\n\tno file '" + folder + resolution + file + "'";
        }
    }
    return message;
}

}  // namespace package_loader_detail

int scriptPackageLoader(lua_State* L) {
    const char* requested = luaL_checkstring(L, 1);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    const char* path = lua_tostring(L, -1);
    lua_pop(L, 1);  // "package" stays below the result
    bolt::LuaStack* stack = bolt::LuaStack::fromState(L);

    // The search and the load run with C++ objects alive; they leave one value: the chunk, or the
    // load error (answered with -1).
    int results = bolt::luaCatchException(L, [&]() -> int {
        package_loader_detail::FoundModule module =
            package_loader_detail::findModule(requested, path ? path : "");
        if (!module.found) {
            const std::string message = package_loader_detail::notFoundMessage(module.relativeCandidates);
            if (message.empty()) return 0;
            lua_pushlstring(L, message.data(), message.size());
            return 1;
        }
        if (!module.bytes || !stack) return 0;
        if (stack->loadChunk(L, reinterpret_cast<const char*>(module.bytes.get()),
                             static_cast<int>(module.size), module.candidate.c_str()) != 0) {
            lua_pushfstring(L, "error loading module '%s' from file '%s':\n\t%s", requested,
                            module.candidate.c_str(), lua_tostring(L, -1));
            return -1;
        }
        return 1;
    });
    // A module that is there but does not load is an error, as with Lua's own searchers: handing
    // the message on would let a later searcher load the same file undeciphered and hide why.
    if (results < 0) return lua_error(L);
    return results;
}
