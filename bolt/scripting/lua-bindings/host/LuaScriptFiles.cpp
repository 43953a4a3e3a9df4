/*
 * Turns the bytes of a script file or a zip of scripts into plain Lua chunks, undoing an XXTEA
 * cipher where a signature prefix announces one. visitZipChunks passes the whole archive through
 * decodeScriptFile, then each entry again with the same settings, so either layer may be
 * enciphered independently. decodeScriptFile strips the signature and hands the rest to
 * xxtea_decrypt_buffer, whose length check is the sole sign of a wrong key. Ownership travels in
 * DecodedScript: plain results borrow the input, deciphered ones own a malloc'ed buffer.
 */
#include "bolt/scripting/lua-bindings/host/LuaScriptFiles.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/archive/Xxtea.h"
#include "bolt/foundation/archive/ZipFile.h"

extern "C" {
#include <lauxlib.h>
}

namespace xxtea_detail {

constexpr uint32_t kDelta = 0x9E3779B9u;

void keyWords(const unsigned char* key, uint32_t keyLength, uint32_t words[4]) {
    // A shorter key is padded with zero bytes; only the first 16 bytes of a longer one count.
    unsigned char bytes[16] = {0};
    if (key) std::memcpy(bytes, key, keyLength < 16 ? keyLength : 16);
    for (int i = 0; i < 4; ++i) {
        // Assembled byte by byte, so the words are the same on little- and big-endian hosts.
        words[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 |
                   uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24;
    }
}

// Rounds up to whole words and leaves the missing bytes zero: 5 bytes give 2 words, the fifth byte
// landing in the low 8 bits of the second.
std::vector<uint32_t> toWords(const unsigned char* data, size_t length) {
    std::vector<uint32_t> words((length + 3) / 4, 0);
    for (size_t i = 0; i < length; ++i) words[i >> 2] |= uint32_t(data[i]) << ((i & 3) << 3);
    return words;
}

// Runs the XXTEA rounds backwards, in place. Fewer than two words are left untouched: a word is
// mixed with its neighbours, and n = 0 would divide by zero below.
void xxteaDecipher(uint32_t* v, size_t n, const uint32_t key[4]) {
    if (n < 2) return;
    // Short inputs get more rounds: 32 for 2 words, 6 from 53 words on. The count must match the
    // enciphering side.
    unsigned rounds = static_cast<unsigned>(6 + 52 / n);
    // Starts at the sum of the last enciphering round, modulo 2^32, and steps down to zero.
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    uint32_t z;
    // Captures by reference: each call sees the current y, z and sum, so these must be set before
    // it.
    auto mix = [&](size_t p, uint32_t e) {
        return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
    };
    do {
        const uint32_t e = (sum >> 2) & 3;
        size_t p = n - 1;
        for (; p > 0; --p) {
            // z is the left neighbour, not yet undone in this round; y is the right one, already
            // undone. For the last word the right neighbour wraps round to v[0].
            z = v[p - 1];
            y = v[p] -= mix(p, e);
        }
        // The first word's left neighbour wraps round to the last word, which this round has
        // already undone.
        z = v[n - 1];
        y = v[0] -= mix(0, e);
        sum -= kDelta;
    } while (--rounds);
}

}  // namespace xxtea_detail

unsigned char* xxtea_encrypt_buffer(const unsigned char* data, uint32_t length, const unsigned char* key,
                                    uint32_t keyLength, uint32_t* outLength) {
    if (outLength) *outLength = 0;
    if (!data && length > 0) return nullptr;
    std::vector<uint32_t> words = xxtea_detail::toWords(data, length);
    // The length goes in before enciphering, as it is what lets decryption drop the padding: 5
    // bytes become 2 + 1 words, 12 bytes of output.
    words.push_back(length);
    uint32_t k[4];
    xxtea_detail::keyWords(key, keyLength, k);
    bolt::archive::xxteaEncipher(words.data(), words.size(), k);

    size_t bytes = words.size() * 4;
    auto* out = static_cast<unsigned char*>(std::malloc(bytes + 1));
    if (!out) return nullptr;
    for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(words[i >> 2] >> ((i & 3) << 3));
    out[bytes] = 0;
    if (outLength) *outLength = static_cast<uint32_t>(bytes);
    return out;
}

unsigned char* xxtea_decrypt_buffer(const unsigned char* data, uint32_t length, const unsigned char* key,
                                    uint32_t keyLength, uint32_t* outLength) {
    if (outLength) *outLength = 0;
    if (!data || length == 0) return nullptr;
    std::vector<uint32_t> words = xxtea_detail::toWords(data, length);
    const size_t n = words.size();
    uint32_t k[4];
    xxtea_detail::keyWords(key, keyLength, k);
    xxtea_detail::xxteaDecipher(words.data(), n, k);

    // The last word is the plain length; it must fit the words before it, leaving at most three
    // bytes of padding. A single word never holds any text.
    const uint32_t m = words[n - 1];
    const uint64_t wordBytes = 4 * uint64_t(n);
    // With n = 3 (12 bytes) the length may be 5 to 8. The sums are 64-bit so that a garbage length
    // near 2^32 cannot wrap round and pass.
    if (n < 2 || uint64_t(m) + 7 < wordBytes || uint64_t(m) + 4 > wordBytes) return nullptr;

    auto* out = static_cast<unsigned char*>(std::malloc(size_t(m) + 1));
    if (!out) return nullptr;
    for (uint32_t i = 0; i < m; ++i) out[i] = static_cast<unsigned char>(words[i >> 2] >> ((i & 3) << 3));
    out[m] = 0;
    if (outLength) *outLength = m;
    return out;
}

namespace bolt {
namespace script_files {

const char* const kDefaultScriptKey = "trumovasal";
const char* const kDefaultScriptSignature = "mirbolt";
const char* const kScriptKeySetting = "bolt.script.key";
const char* const kScriptSignatureSetting = "bolt.script.signature";

DecodedScript::DecodedScript(DecodedScript&& other) noexcept
    : status(other.status), bytes(other.bytes), length(other.length), owned(other.owned) {
    // Leaves one owner, so the buffer is freed once. The source keeps its bytes and length, which
    // now depend on this object's lifetime.
    other.owned = nullptr;
}

DecodedScript& DecodedScript::operator=(DecodedScript&& other) noexcept {
    // Without this test a self-move would free the buffer that bytes still points into.
    if (this != &other) {
        std::free(owned);
        status = other.status;
        bytes = other.bytes;
        length = other.length;
        owned = other.owned;
        other.owned = nullptr;
    }
    return *this;
}

DecodedScript::~DecodedScript() {
    std::free(owned);
}

DecodedScript decodeScriptFile(const unsigned char* bytes, size_t length, const CipherSettings& cipher) {
    DecodedScript decoded;
    // Plain until proven otherwise: the result then points into the caller's buffer, which must
    // outlive it.
    decoded.bytes = bytes;
    decoded.length = length;
    const size_t s = cipher.signatureLength;
    if (!cipher.enabled || !cipher.signature || s == 0 || !bytes || length < s ||
        std::memcmp(bytes, cipher.signature, s) != 0) {
        return decoded;
    }
    uint32_t plainLength = 0;
    const size_t cipherLength = length - s;
    // The cipher takes a 32-bit length; a longer file counts as undecipherable instead of being
    // cut short. A file holding just the signature ends up there too, as its cipher length is 0.
    unsigned char* plain =
        cipherLength > UINT32_MAX
            ? nullptr
            : xxtea_decrypt_buffer(bytes + s, static_cast<uint32_t>(cipherLength), cipher.key,
                                   static_cast<uint32_t>(cipher.keyLength), &plainLength);
    if (!plain) {
        decoded.status = DecodedScript::kUndecipherable;
        decoded.bytes = nullptr;
        decoded.length = 0;
        return decoded;
    }
    decoded.status = DecodedScript::kDeciphered;
    decoded.owned = plain;
    decoded.bytes = plain;
    decoded.length = plainLength;
    return decoded;
}

bool isSafeModuleName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    // Refuses two dots anywhere, so "a..b" fails as well as "../a".
    if (name.find("..") != std::string::npos) return false;
    // A drive letter ("C:") is absolute too.
    if (name.find(':') != std::string::npos) return false;
    // A std::string can carry a zero byte, at which C string functions would end the name early.
    return name.find('\0') == std::string::npos;
}

std::string moduleNameForZipEntry(const std::string& entryName) {
    std::string name = entryName;
    size_t suffix = name.rfind(".lua");
    // Cuts from the last ".lua" to the end, so "a/b.luac" also becomes "a/b"; a name without it
    // stays whole.
    if (suffix != std::string::npos) name.erase(suffix);
    // Must precede the replacement below, which would turn a leading slash into a dot and hide an
    // absolute path.
    if (!isSafeModuleName(name)) return std::string();
    for (char& c : name) {
        if (c == '/' || c == '\\') c = '.';
    }
    return name;
}

bool visitZipChunks(const unsigned char* bytes, size_t length, const CipherSettings& cipher,
                    const ZipChunkVisitor& chunk, const ZipSkipVisitor& skipped) {
    if (!bytes || length == 0) return false;
    // The whole archive may be enciphered; a deciphered archive that fails its length check is no
    // archive at all.
    DecodedScript archive = decodeScriptFile(bytes, length, cipher);
    if (archive.status == DecodedScript::kUndecipherable || archive.length == 0) return false;

    // Declared after archive and so destroyed before it: a deciphered buffer outlives the reader
    // built on it.
    std::unique_ptr<ZipFile> zip(ZipFile::createWithBuffer(archive.bytes, archive.length));
    if (!zip) return false;
    for (std::string entry = zip->getFirstFilename(); !entry.empty(); entry = zip->getNextFilename()) {
        ssize_t size = 0;
        unsigned char* data = zip->getFileData(entry, &size);
        std::unique_ptr<unsigned char, decltype(&std::free)> owned(data, &std::free);
        // Empty entries are passed over silently; unreadable ones are reported. skipped may be an
        // empty function, hence the test before each call, while chunk must be callable.
        if (!data || size <= 0) {
            if (!data && skipped) skipped(entry, "cannot be read");
            continue;
        }
        std::string module = moduleNameForZipEntry(entry);
        if (module.empty()) {
            if (skipped) skipped(entry, "has no safe module name");
            continue;
        }
        DecodedScript decoded = decodeScriptFile(data, static_cast<size_t>(size), cipher);
        if (decoded.status == DecodedScript::kUndecipherable) {
            if (skipped) skipped(entry, "cannot be deciphered (bad length word or wrong key)");
            continue;
        }
        if (decoded.status == DecodedScript::kPlain) {
            // Keep the entry's own buffer alive for the visitor.
            decoded.owned = owned.release();
        }
        // The visitor may move decoded out to keep the text; otherwise the buffer is freed when
        // this iteration ends.
        chunk(module, decoded);
    }
    // True even when every entry was skipped: the result speaks for the archive, not its entries.
    return true;
}

}  // namespace script_files
}  // namespace bolt
