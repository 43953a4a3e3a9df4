#pragma once

// What the S3TC and ATC decoders share: the alpha halves of their blocks and the packed-word
// colour arithmetic (bytes 0 and 2 in one operation, byte 1 in another).

#include <cstdint>

namespace bolt {
namespace block_decode_detail {

inline uint16_t readLittleEndian16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t readLittleEndian32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// ((2 x a + b) x 21) >> 6 per colour channel (21/64 stands in for a third); the alpha is a's.
inline uint32_t blendTwoThirds(uint32_t a, uint32_t b) {
    const uint32_t redBlue = (((a & 0xFF00FFu) * 2 + (b & 0xFF00FFu)) * 21 >> 6) & 0xFF00FFu;
    const uint32_t green = (((a & 0xFF00u) * 2 + (b & 0xFF00u)) * 21 >> 6) & 0xFF00u;
    return redBlue | green | (a & 0xFF000000u);
}

// The 16 alphas of a block: 4-bit explicit values or 3-bit indices into an interpolated table.
struct BlockAlpha {
    uint8_t values[16];
};

inline BlockAlpha explicitAlpha(const uint8_t* alphaBlock) {
    BlockAlpha alpha;
    const uint64_t bits =
        readLittleEndian32(alphaBlock) | (static_cast<uint64_t>(readLittleEndian32(alphaBlock + 4)) << 32);
    for (int i = 0; i < 16; ++i) alpha.values[i] = static_cast<uint8_t>(((bits >> (4 * i)) & 0xF) * 17);
    return alpha;
}

inline BlockAlpha interpolatedAlpha(const uint8_t* alphaBlock) {
    const int a0 = alphaBlock[0];
    const int a1 = alphaBlock[1];
    int table[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
    if (a0 > a1) {
        for (int i = 1; i <= 6; ++i) table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (int i = 1; i <= 4; ++i) table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        table[6] = 0;
        table[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(alphaBlock[2 + i]) << (8 * i);
    BlockAlpha alpha;
    for (int i = 0; i < 16; ++i) alpha.values[i] = static_cast<uint8_t>(table[(bits >> (3 * i)) & 7]);
    return alpha;
}

// Writes a 4 x 4 block from its 4-colour palette and 2-bit indices; with `alpha`, each pixel's
// alpha byte is replaced by the block's alpha for it.
inline void writeBlockPixels(const uint32_t colours[4], uint32_t indices, const BlockAlpha* alpha,
                             uint32_t* out, int stride) {
    for (int i = 0; i < 16; ++i) {
        uint32_t pixel = colours[(indices >> (2 * i)) & 3];
        if (alpha) pixel = (pixel & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha->values[i]) << 24);
        out[(i / 4) * stride + (i % 4)] = pixel;
    }
}

}  // namespace block_decode_detail
}  // namespace bolt
