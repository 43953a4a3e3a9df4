// Decodes arbitrary bytes as a script file and as a zip bundle of script files, with and without the
// cipher, and compiles whatever comes out (compiling only: nothing runs). The first byte chooses:
// bit 0 the cipher, bit 1 the bundle reader.

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bolt/scripting/lua-bindings/host/LuaScriptFiles.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

const char kKey[] = "trumovasal";
const char kSignature[] = "mirbolt";

void compile(lua_State* state, const bolt::script_files::DecodedScript& script, const char* name) {
    if (script.status == bolt::script_files::DecodedScript::kUndecipherable) return;
    luaL_loadbuffer(state, reinterpret_cast<const char*>(script.bytes), script.length, name);
    lua_settop(state, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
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

    // An interpreter of the input's own, closed at its end: one kept across inputs would end each
    // with more allocations than frees (its garbage, its grown tables), and libFuzzer stops looking
    // for leaks after a thousand such inputs.
    lua_State* state = luaL_newstate();
    if (state == nullptr) std::abort();
    if (mode & 2) {
        bolt::script_files::visitZipChunks(
            data + 1, size - 1, cipher,
            [state](const std::string& module, bolt::script_files::DecodedScript& chunk) {
                compile(state, chunk, module.c_str());
            },
            [](const std::string&, const char*) {});
    } else {
        compile(state, bolt::script_files::decodeScriptFile(data + 1, size - 1, cipher), "@fuzz.lua");
    }
    lua_close(state);
    return 0;
}
