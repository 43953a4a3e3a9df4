/*
 * Offers AES-256, XXTEA, Base64, MD5 and whole-file reads on byte strings to scripts. Most
 * script-facing methods take a string with a separate length, cut that length to what the string
 * holds and hand raw pointers to the helpers that do the work. For the ciphers, Base64 and file
 * reads, a failure and an empty result both come back as ScriptBytes::none(), so a script cannot
 * tell them apart. Buffers returned by the XXTEA and file functions are released with std::free.
 */
#include "bolt/extra_libs/src/extra/Crypto.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <openssl/evp.h>
#include <openssl/md5.h>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/files/RegularFile.h"
#include "bolt/scripting/lua-bindings/host/LuaScriptFiles.h"

namespace bolt {
namespace {

// A character's position is its 6-bit value. alphabetIndex is the inverse mapping, so the two must
// change together.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int alphabetIndex(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // Covers '=' and white space too, which is how decode finds the end of the data.
    return -1;
}

// The bytes of a script string that a script-given length covers.
size_t clampedLength(const std::string& data, int length) {
    // Negative lengths must be dropped before the cast, which would turn them into huge values and
    // select the whole string.
    if (length <= 0) return 0;
    return std::min(data.size(), static_cast<size_t>(length));
}

const unsigned char* bytesOf(const std::string& data) {
    return reinterpret_cast<const unsigned char*>(data.data());
}

ScriptBytes aes(Crypto::Operation operation, const std::string& input, int inputLength, const std::string& key,
                int keyLength) {
    const size_t length = clampedLength(input, inputLength);
    // Padding adds up to 16 bytes, and cryptAES256 also insists on room for a zero byte after the
    // result. 16 bytes of input encrypt to 32, which fits the 48 bytes reserved here.
    std::vector<unsigned char> output(length + 32);
    const int written = Crypto::cryptAES256(operation, bytesOf(input), length, output.data(), output.size(),
                                            bytesOf(key), clampedLength(key, keyLength));
    // 0 means failure, but also a decryption that yields no bytes; both become none.
    if (written <= 0) return ScriptBytes::none();
    return ScriptBytes::of(std::string(reinterpret_cast<const char*>(output.data()), written));
}

ScriptBytes xxtea(bool encrypt, const std::string& input, int inputLength, const std::string& key, int keyLength) {
    const size_t length = clampedLength(input, inputLength);
    const size_t keyBytes = clampedLength(key, keyLength);
    if (length > UINT32_MAX) return ScriptBytes::none();
    uint32_t outLength = 0;
    unsigned char* result =
        encrypt ? xxtea_encrypt_buffer(bytesOf(input), static_cast<uint32_t>(length), bytesOf(key),
                                       static_cast<uint32_t>(keyBytes), &outLength)
                : xxtea_decrypt_buffer(bytesOf(input), static_cast<uint32_t>(length), bytesOf(key),
                                       static_cast<uint32_t>(keyBytes), &outLength);
    // Takes ownership before the checks, so the buffer is also freed when outLength is 0.
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(result, &std::free);
    if (result == nullptr || outLength == 0) return ScriptBytes::none();
    return ScriptBytes::of(std::string(reinterpret_cast<const char*>(result), outLength));
}

}  // namespace

// Rounds up to whole groups of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
size_t Base64::encodedLength(size_t length) { return (length + 2) / 3 * 4; }

std::string Base64::encode(const unsigned char* data, size_t length) {
    std::string out;
    out.reserve(encodedLength(length));
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes form a 24-bit number that is cut into four 6-bit indexes: "Man" (77, 97,
        // 110) gives 19, 22, 5 and 46, which is "TWFu".
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < length) {
        // One or two bytes are left. Their missing bits count as zero and '=' fills the group: "M"
        // alone becomes "TQ==", while two bytes give three characters and one '='.
        const bool two = i + 1 < length;
        const unsigned v = (data[i] << 16) | (two ? data[i + 1] << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += two ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// An upper bound used for reserving, with three bytes for each started group of four: 6 characters
// reserve 6 bytes but decode to 4.
size_t Base64::decodedLength(size_t textLength) { return (textLength + 3) / 4 * 3; }

std::string Base64::decode(const char* text, size_t textLength) {
    // Only the leading run of alphabet characters is decoded. Padding, a space or a line break
    // ends it, and everything after that is ignored.
    size_t count = 0;
    while (count < textLength && alphabetIndex(static_cast<unsigned char>(text[count])) >= 0) ++count;
    std::string out;
    out.reserve(decodedLength(count));
    unsigned value = 0;
    int bits = 0;
    for (size_t i = 0; i < count; ++i) {
        // Old bits simply run off the top of the unsigned value; at most the lowest 12 are still
        // needed.
        value = (value << 6) | static_cast<unsigned>(alphabetIndex(static_cast<unsigned char>(text[i])));
        bits += 6;
        if (bits >= 8) {
            // After "TQ" 12 bits are held: the upper eight give 77, "M", and the four left over
            // are never written.
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}

// Runs AES-256 in ECB mode with OpenSSL's default block padding and returns the number of bytes
// produced, or 0 on failure. Encryption always adds padding, so 5 bytes become 16 and 16 become
// 32; decryption fails unless the input is whole 16-byte blocks with valid padding. The result is
// built in a work buffer, so output is untouched on failure and may overlap the input.
int Crypto::cryptAES256(Operation operation, const unsigned char* input, size_t inputLength, unsigned char* output,
                        size_t outputSize, const unsigned char* key, size_t keyLength) {
    // The upper limit keeps the length plus its padding within the int that OpenSSL takes and this
    // method returns.
    if (output == nullptr || (input == nullptr && inputLength > 0) || inputLength > INT32_MAX - 32) return 0;
    unsigned char keyBuffer[32] = {};
    // A key of 5 bytes is followed by 27 zero bytes; of a longer key only the first 32 bytes
    // count.
    if (key != nullptr) std::memcpy(keyBuffer, key, std::min<size_t>(keyLength, sizeof keyBuffer));
    std::vector<unsigned char> work(inputLength + 16);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int produced = 0;
    int tail = 0;
    // The chain stops at the first failing step, so a null context is never passed on and the
    // final call runs only with a valid offset in produced.
    const bool ok = ctx != nullptr &&
                    EVP_CipherInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr, keyBuffer, nullptr,
                                      operation == kEncrypt ? 1 : 0) == 1 &&
                    EVP_CipherUpdate(ctx.get(), work.data(), &produced, input, static_cast<int>(inputLength)) == 1 &&
                    EVP_CipherFinal_ex(ctx.get(), work.data() + produced, &tail) == 1;
    // Comes before the returns below so that the key copy is wiped on failure as well.
    // OPENSSL_cleanse is used because a compiler may drop a memset on a buffer that is not read
    // again.
    OPENSSL_cleanse(keyBuffer, sizeof keyBuffer);
    if (!ok) return 0;
    const size_t length = static_cast<size_t>(produced + tail);
    // The output must be larger than the result: 16 bytes need room for 17, so that at least one
    // zero byte follows them.
    if (length + 1 > outputSize) return 0;
    std::memcpy(output, work.data(), length);
    std::memset(output + length, 0, outputSize - length);
    return static_cast<int>(length);
}

ScriptBytes Crypto::encryptAES256(const std::string& plaintext, int plaintextLength, const std::string& key,
                                  int keyLength) {
    return aes(kEncrypt, plaintext, plaintextLength, key, keyLength);
}

ScriptBytes Crypto::decryptAES256(const std::string& ciphertext, int ciphertextLength, const std::string& key,
                                  int keyLength) {
    return aes(kDecrypt, ciphertext, ciphertextLength, key, keyLength);
}

ScriptBytes Crypto::encryptXXTEA(const std::string& plaintext, int plaintextLength, const std::string& key,
                                 int keyLength) {
    return xxtea(true, plaintext, plaintextLength, key, keyLength);
}

ScriptBytes Crypto::decryptXXTEA(const std::string& ciphertext, int ciphertextLength, const std::string& key,
                                 int keyLength) {
    return xxtea(false, ciphertext, ciphertextLength, key, keyLength);
}

ScriptBytes Crypto::encodeBase64(const std::string& input, int inputLength) {
    const size_t length = clampedLength(input, inputLength);
    // Without this check an empty input would yield an empty string rather than none.
    if (length == 0) return ScriptBytes::none();
    return ScriptBytes::of(Base64::encode(bytesOf(input), length));
}

ScriptBytes Crypto::decodeBase64(const std::string& input) {
    std::string decoded = Base64::decode(input.data(), input.size());
    if (decoded.empty()) return ScriptBytes::none();
    return ScriptBytes::of(std::move(decoded));
}

void Crypto::md5Bytes(const unsigned char* data, size_t length, unsigned char digest[16]) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned int size = 0;
    if (ctx == nullptr || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), data, length) != 1 || EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) {
        // The method has no return value for a failure, so the digest is filled with zeros instead
        // of being left undefined.
        std::memset(digest, 0, 16);
    }
}

bool Crypto::md5FileBytes(const std::string& path, unsigned char digest[16]) {
    // The kind of file is checked on the open file itself: a FIFO put in its place after any
    // earlier look is refused, not waited on.
    std::unique_ptr<FILE, decltype(&std::fclose)> file(regular_file::openStreamForReading(path),
                                                       &std::fclose);
    if (file == nullptr) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (ctx == nullptr || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return false;
    unsigned char piece[1024];
    size_t got = 0;
    // Reading in pieces keeps memory use the same for a file of any size; the digest equals that
    // of the whole content hashed at once.
    while ((got = std::fread(piece, 1, sizeof piece, file.get())) > 0) {
        if (EVP_DigestUpdate(ctx.get(), piece, got) != 1) return false;
    }
    // fread returns 0 both at the end and on an error. Without this test a file that broke off
    // midway would get the digest of its first part.
    if (std::ferror(file.get())) return false;
    unsigned int size = 0;
    return EVP_DigestFinal_ex(ctx.get(), digest, &size) == 1;
}

std::string Crypto::toLowerHex(const unsigned char* data, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        // The high four bits come first, so the byte 0x3F becomes "3f".
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

ScriptBytes Crypto::MD5(const std::string& input, bool rawOutput) {
    unsigned char digest[16];
    md5Bytes(bytesOf(input), input.size(), digest);
    // The raw form is 16 bytes that may include zeros, hence the explicit size; the other form is
    // 32 hex characters.
    if (rawOutput) return ScriptBytes::of(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
    return ScriptBytes::of(toLowerHex(digest, sizeof digest));
}

ScriptBytes Crypto::MD5File(const std::string& path) {
    const std::string file = scriptReadableFile(path);
    unsigned char digest[16];
    // The order matters: an empty path is never opened, and the digest is read only after
    // md5FileBytes has filled it.
    if (file.empty() || !md5FileBytes(file, digest)) return ScriptBytes::none();
    return ScriptBytes::of(toLowerHex(digest, sizeof digest));
}

// The caller owns the returned buffer and must release it with std::free. The size, if asked for,
// is set to 0 first, so it is also 0 on each null return. An empty file counts as a failure.
unsigned char* HelperFunc::getFileData(const char* path, const char* mode, long* size) {
    if (size != nullptr) *size = 0;
    FileUtils* files = FileUtils::getInstance();
    if (path == nullptr || files == nullptr) return nullptr;
    ssize_t length = 0;
    unsigned char* data = files->getFileData(path, mode, &length);
    if (data == nullptr || length <= 0) {
        // Frees the buffer of an empty read; for null this does nothing.
        std::free(data);
        return nullptr;
    }
    if (size != nullptr) *size = static_cast<long>(length);
    return data;
}

ScriptBytes HelperFunc::getFileData(const std::string& path) {
    const std::string file = scriptReadableFile(path);
    if (file.empty()) return ScriptBytes::none();
    long size = 0;
    // Calls the pointer overload above and owns its buffer until the bytes have been copied into
    // the string.
    std::unique_ptr<unsigned char, decltype(&std::free)> data(getFileData(file.c_str(), "rb", &size), &std::free);
    if (data == nullptr) return ScriptBytes::none();
    return ScriptBytes::of(std::string(reinterpret_cast<const char*>(data.get()), static_cast<size_t>(size)));
}

}  // namespace bolt
