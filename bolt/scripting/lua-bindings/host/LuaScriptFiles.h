#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

extern "C" {
#include <lua.h>
}

// Enciphered script files: the signature, then n little-endian XXTEA words holding the plain text
// and, in the last word, its length. Buffers come from malloc with a terminating 0 that is not
// counted; the caller frees them.

// Never null for valid arguments; *outLength is the byte count of the ciphertext (4n).
unsigned char* xxtea_encrypt_buffer(const unsigned char* data, uint32_t length, const unsigned char* key,
                                    uint32_t keyLength, uint32_t* outLength);
// Null with *outLength 0 when the length word is invalid (a wrong key almost always gives one).
unsigned char* xxtea_decrypt_buffer(const unsigned char* data, uint32_t length, const unsigned char* key,
                                    uint32_t keyLength, uint32_t* outLength);

// The package searcher installed behind package.preload: finds "a.b" as a/b.luac or a/b.lua under
// every template of package.path, through the file utilities.
int scriptPackageLoader(lua_State* L);

namespace bolt {
namespace script_files {

// The key and signature of enciphered script files. The defaults are the shipped game's; an
// application sets others through its configuration ("bolt.script.key", "bolt.script.signature").
extern const char* const kDefaultScriptKey;
extern const char* const kDefaultScriptSignature;
extern const char* const kScriptKeySetting;
extern const char* const kScriptSignatureSetting;

struct CipherSettings {
    bool enabled = false;
    const unsigned char* key = nullptr;
    size_t keyLength = 0;
    const unsigned char* signature = nullptr;
    size_t signatureLength = 0;
};

// What a script file's bytes hold once the signature is recognised and the cipher undone.
struct DecodedScript {
    enum Status { kPlain, kDeciphered, kUndecipherable };
    Status status = kPlain;
    const unsigned char* bytes = nullptr;  // into the input (plain) or into `owned`
    size_t length = 0;
    unsigned char* owned = nullptr;  // malloc'ed plain text of an enciphered file

    DecodedScript() = default;
    DecodedScript(DecodedScript&& other) noexcept;
    DecodedScript& operator=(DecodedScript&& other) noexcept;
    DecodedScript(const DecodedScript&) = delete;
    DecodedScript& operator=(const DecodedScript&) = delete;
    ~DecodedScript();
};

// Bytes that start with the signature (while the cipher is enabled) are deciphered; everything else
// is plain. A file shorter than the signature is plain.
DecodedScript decodeScriptFile(const unsigned char* bytes, size_t length, const CipherSettings& cipher);

// Module names come from scripts and may not leave the search paths: no "..", no absolute path,
// no empty name.
bool isSafeModuleName(const std::string& name);

// "app/views/Main.lua" -> "app.views.Main"; empty when the entry name is not a safe module name.
std::string moduleNameForZipEntry(const std::string& entryName);

// Walks the script entries of a zip archive (itself plain or enciphered): calls `chunk` with the
// module name and the decoded bytes of each non-empty entry with a safe name, and `skipped` with the
// entry name and the reason for each entry it passes over. False when the bytes are no archive.
using ZipChunkVisitor = std::function<void(const std::string& module, DecodedScript& chunk)>;
using ZipSkipVisitor = std::function<void(const std::string& entry, const char* reason)>;
bool visitZipChunks(const unsigned char* bytes, size_t length, const CipherSettings& cipher,
                    const ZipChunkVisitor& chunk, const ZipSkipVisitor& skipped);

}  // namespace script_files
}  // namespace bolt
