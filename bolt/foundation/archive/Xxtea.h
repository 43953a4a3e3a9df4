#pragma once

#include <cstddef>
#include <cstdint>

namespace bolt {
namespace archive {

// Enciphers n 32-bit words in place with XXTEA (the corrected block TEA: delta 0x9E3779B9,
// 6 + 52 / n rounds). Fewer than two words are left as they are, as the cipher defines.
void xxteaEncipher(uint32_t* words, size_t n, const uint32_t key[4]);

}  // namespace archive
}  // namespace bolt
