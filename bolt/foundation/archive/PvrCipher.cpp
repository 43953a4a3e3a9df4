// The "BTZp" keystream: a fixed 1024-word table enciphered once with XXTEA under the process key,
// then XORed over the data (every word of the first 512, then every 64th).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "bolt/foundation/ZipUtils.h"
#include "bolt/foundation/archive/Xxtea.h"

namespace bolt {

namespace zip_utils_detail {

constexpr size_t kKeystreamWords = 1024;
constexpr size_t kFullyEncipheredWords = 512;
constexpr size_t kSparseStride = 64;

// The mutex guards the key, the keystream and the flag together: `computed` is true only while the
// keystream matches the key.
struct PvrCipherState {
    std::mutex mutex;
    uint32_t key[4] = {0, 0, 0, 0};
    uint32_t keystream[kKeystreamWords] = {};  // the fixed initial table is all zero words
    bool computed = false;
};

PvrCipherState& pvrCipherState() {
    static PvrCipherState state;
    return state;
}

// XOR is its own inverse, so a second pass over the same bytes would undo the first. The lock is
// held to the end, so a key change cannot swap the keystream halfway through a buffer.
void decipherPvrWords(unsigned char* bytes, size_t wordCount) {
    if (bytes == nullptr || wordCount == 0) return;
    PvrCipherState& state = pvrCipherState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.computed) {
        // The cipher works in place, so after a key change the table still holds the old keystream
        // and must be zeroed before it is enciphered again.
        std::memset(state.keystream, 0, sizeof(state.keystream));
        archive::xxteaEncipher(state.keystream, kKeystreamWords, state.key);
        state.computed = true;
    }

    // Counts the words XORed, not their positions: data word 512 takes keystream word 512, but
    // data word 576 takes 513. It wraps to 0 at data word 33280.
    size_t keyIndex = 0;
    auto xorWord = [&](size_t wordIndex) {
        uint32_t word;
        std::memcpy(&word, bytes + wordIndex * 4, 4);
        word ^= state.keystream[keyIndex];
        std::memcpy(bytes + wordIndex * 4, &word, 4);
        keyIndex = (keyIndex + 1) % kKeystreamWords;
    };
    size_t i = 0;
    for (; i < wordCount && i < kFullyEncipheredWords; ++i) xorWord(i);
    for (; i < wordCount; i += kSparseStride) xorWord(i);
}

}  // namespace zip_utils_detail

void ZipUtils::decodeEncodedPvr(unsigned int* data, ssize_t wordCount) {
    if (data == nullptr || wordCount <= 0) return;
    zip_utils_detail::decipherPvrWords(reinterpret_cast<unsigned char*>(data),
                                       static_cast<size_t>(wordCount));
}

void ZipUtils::setPvrEncryptionKey(uint32_t k1, uint32_t k2, uint32_t k3, uint32_t k4) {
    zip_utils_detail::PvrCipherState& state = zip_utils_detail::pvrCipherState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.key[0] = k1;
    state.key[1] = k2;
    state.key[2] = k3;
    state.key[3] = k4;
    // Without this the next decode would go on using the keystream of the old key.
    state.computed = false;
}

}  // namespace bolt
