/*
 * Mixes each word with its two neighbours, the array being treated as a ring.
 */
#include "bolt/foundation/archive/Xxtea.h"

namespace bolt {
namespace archive {

void xxteaEncipher(uint32_t* words, size_t n, const uint32_t key[4]) {
    if (words == nullptr || n < 2) return;
    constexpr uint32_t kDelta = 0x9E3779B9u;
    // Integer division: 2 words get 32 rounds, 1024 words get 6.
    unsigned rounds = static_cast<unsigned>(6 + 52 / n);
    uint32_t sum = 0;
    uint32_t z = words[n - 1];
    uint32_t y;
    auto mix = [&](size_t p, uint32_t e) {
        return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
    };
    do {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        size_t p = 0;
        for (; p < n - 1; ++p) {
            y = words[p + 1];
            // z carries the word's new value into the next step, so the order of the words
            // matters.
            z = words[p] += mix(p, e);
        }
        y = words[0];
        z = words[n - 1] += mix(p, e);
    } while (--rounds);
}

}  // namespace archive
}  // namespace bolt
