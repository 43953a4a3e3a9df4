// Decodes arbitrary bytes as a script file and as a zip bundle of script files, with and without the
// cipher, and compiles whatever comes out (compiling only: nothing runs). The first byte chooses:
// bit 0 the cipher, bit 1 the bundle reader.

#include <cstdint>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bolt/scripting/lua-bindings/host/LuaScriptFiles.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

lua_State* state = nullptr;
const char kKey[] = "trumovasal";
const char kSignature[] = "mirbolt";

void compile(const bolt::script_files::DecodedScript& script, const char* name) {
    if (script.status == bolt::script_files::DecodedScript::kUndecipherable) return;
    luaL_loadbuffer(state, reinterpret_cast<const char*>(script.bytes), script.length, name);
    lua_settop(state, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    state = luaL_newstate();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    bolt::script_files::CipherSettings cipher;
    cipher.enabled = (mode & 1) != 0;
    cipher.key = reinterpret_cast<const unsigned char*>(kKey);
    cipher.keyLength = sizeof(kKey) - 1;
    cipher.signature = reinterpret_cast<const unsigned char*>(kSignature);
    cipher.signatureLength = sizeof(kSignature) - 1;

    if (mode & 2) {
        bolt::script_files::visitZipChunks(
            data + 1, size - 1, cipher,
            [](const std::string& module, bolt::script_files::DecodedScript& chunk) {
                compile(chunk, module.c_str());
            },
            [](const std::string&, const char*) {});
    } else {
        compile(bolt::script_files::decodeScriptFile(data + 1, size - 1, cipher), "@fuzz.lua");
    }
    // Keep the interpreter's garbage from growing over millions of inputs.
    lua_gc(state, LUA_GCSTEP, 0);
    return 0;
}
