#pragma once

#include <cstddef>
#include <string>

#include "bolt/extra_libs/src/extra/ScriptBytes.h"

namespace bolt {

// Base64 with the standard alphabet, "=" padding and no line breaks.
class Base64 {
public:
    static size_t encodedLength(size_t length);  // without a terminating zero
    static std::string encode(const unsigned char* data, size_t length);
    // The upper bound of decode's output for a text of textLength characters.
    static size_t decodedLength(size_t textLength);
    // Decodes the leading characters of the alphabet; decoding stops at the first other one ("=",
    // blanks and line breaks among them).
    static std::string decode(const char* text, size_t textLength);
};

// Ciphers, digests and encodings for scripts. Byte strings travel as script strings, which hold
// any byte; every failure reaches the script as nil. A length given next to a byte string is
// clamped to the string's own size (a negative one counts as 0).
class Crypto {
public:
    enum Operation { kEncrypt = 0, kDecrypt = 1 };

    static int getAES256KeyLength() { return 32; }

    // AES-256 in ECB mode with PKCS#7 padding. The key is its first 32 bytes, zero-padded when
    // shorter: weak, but it is what the game's servers and the other clients use, so it stays.
    static ScriptBytes encryptAES256(const std::string& plaintext, int plaintextLength, const std::string& key, int keyLength);
    static ScriptBytes decryptAES256(const std::string& ciphertext, int ciphertextLength, const std::string& key, int keyLength);
    static ScriptBytes encryptXXTEA(const std::string& plaintext, int plaintextLength, const std::string& key, int keyLength);
    static ScriptBytes decryptXXTEA(const std::string& ciphertext, int ciphertextLength, const std::string& key, int keyLength);
    static ScriptBytes encodeBase64(const std::string& input, int inputLength);
    static ScriptBytes decodeBase64(const std::string& input);
    // Digests every byte of the script string, zeros included.
    static ScriptBytes MD5(const std::string& input, bool rawOutput);
    // Lower-case hex of the file's digest; nil when the name is not a readable file of the
    // writable folder or the resource search paths.
    static ScriptBytes MD5File(const std::string& path);

    // Answers the output length, or 0 on failure (a cipher error, or an output that would not fit
    // outputSize with a byte to spare). The rest of the output buffer is zero-filled.
    static int cryptAES256(Operation operation, const unsigned char* input, size_t inputLength,
                            unsigned char* output, size_t outputSize, const unsigned char* key,
                            size_t keyLength);
    static void md5Bytes(const unsigned char* data, size_t length, unsigned char digest[16]);
    static bool md5FileBytes(const std::string& path, unsigned char digest[16]);
    static std::string toLowerHex(const unsigned char* data, size_t length);
};

// Whole files as bytes for scripts.
class HelperFunc {
public:
    // The file's bytes, or nil when the file is missing, empty or outside the script folders.
    static ScriptBytes getFileData(const std::string& path);
    // The file read through the file utilities with the given mode: a malloc'd buffer the caller
    // frees, or null when there is none or it is empty.
    static unsigned char* getFileData(const char* path, const char* mode, long* size);
};

}  // namespace bolt
