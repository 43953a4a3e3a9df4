/*
 * Turns ETC1 blocks into RGB888 or RGB565 rows and reads the PKM header that describes such an
 * image. The image decoder walks the blocks row by row, unpacks each into a 48-byte scratch block
 * and copies out the part inside the image. A block has two halves, each with its own base colour
 * and modifier table, and every pixel adds one modifier to its half's base. The size getters do
 * not check the header, so pkmIsValid comes first.
 */
#include "bolt/foundation/image/ETC1Decoder.h"

#include <algorithm>
#include <cstring>

namespace bolt {

namespace etc1_detail {

// Modifier tables: {a, b, -a, -b}, picked by a pixel's (msb, lsb) index bits.
const int kModifierTables[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

uint32_t readBigEndian32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

uint16_t readBigEndian16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Repeating the bits fills the whole byte range: 0 gives 0, 10 gives 170 and 15 gives 255.
int expand4(int x) {
    return (x << 4) | x;
}

// The five bits are masked: a base plus delta outside 0..31 is not valid ETC1 and must not
// spill into the neighbouring channel.
int expand5(int x) {
    x &= 0x1F;
    return (x << 3) | (x >> 2);
}

// A 3-bit two's complement delta.
int signed3(int x) {
    // Bits above the third are ignored, so callers may pass a shifted word unmasked: 5 gives -3, 3
    // stays 3.
    return (x & 4) ? (x & 7) - 8 : (x & 7);
}

uint8_t clampByte(int x) {
    return static_cast<uint8_t>(std::min(255, std::max(0, x)));
}

}  // namespace etc1_detail

void etc1DecodeSubblock(uint8_t* out, int r, int g, int b, const int* table, uint32_t low, bool second,
                        bool flipped) {
    int baseX = 0;
    int baseY = 0;
    if (second) {
        if (flipped) {
            baseY = 2;
        } else {
            baseX = 2;
        }
    }
    // The eight pixels cover 4 x 2 when flipped, else 2 x 4. In the first half, i = 5 is pixel (2,
    // 1) flipped and (1, 1) otherwise.
    for (int i = 0; i < 8; ++i) {
        int x, y;
        if (flipped) {
            x = baseX + (i >> 1);
            y = baseY + (i & 1);
        } else {
            x = baseX + (i >> 2);
            y = baseY + (i & 3);
        }
        // Index bits run down the columns: pixel (x, y) is bit x * 4 + y, its msb 16 bits higher.
        const int k = y + x * 4;
        // Shifting by k + 15 rather than k + 16 lands the msb in bit 1, ready to join the lsb. For
        // pixel (1, 2), k is 6: if bits 6 and 22 are both set, the index is 3, the table's -b.
        const int offset = ((low >> k) & 1) | ((low >> (k + 15)) & 2);
        const int delta = table[offset];
        uint8_t* q = out + 3 * (x + 4 * y);
        q[0] = etc1_detail::clampByte(r + delta);
        q[1] = etc1_detail::clampByte(g + delta);
        q[2] = etc1_detail::clampByte(b + delta);
    }
}

void etc1DecodeBlock(const uint8_t* block, uint8_t* out) {
    using namespace etc1_detail;
    const uint32_t high = readBigEndian32(block);
    const uint32_t low = readBigEndian32(block + 4);
    int r1, r2, g1, g2, b1, b2;
    if (high & 2) {
        // Differential: 5-bit base colours with 3-bit signed deltas.
        const int rBase = high >> 27;
        const int gBase = (high >> 19) & 0x1F;
        const int bBase = (high >> 11) & 0x1F;
        r1 = expand5(rBase);
        g1 = expand5(gBase);
        b1 = expand5(bBase);
        r2 = expand5(rBase + signed3(high >> 24));
        g2 = expand5(gBase + signed3(high >> 16));
        b2 = expand5(bBase + signed3(high >> 8));
    } else {
        // Individual: two 4-bit colours.
        r1 = expand4(high >> 28);
        r2 = expand4((high >> 24) & 0xF);
        g1 = expand4((high >> 20) & 0xF);
        g2 = expand4((high >> 16) & 0xF);
        b1 = expand4((high >> 12) & 0xF);
        b2 = expand4((high >> 8) & 0xF);
    }
    const int* table1 = kModifierTables[(high >> 5) & 7];
    const int* table2 = kModifierTables[(high >> 2) & 7];
    const bool flipped = (high & 1) != 0;
    etc1DecodeSubblock(out, r1, g1, b1, table1, low, false, flipped);
    etc1DecodeSubblock(out, r2, g2, b2, table2, low, true, flipped);
}

int etc1DecodeImage(const uint8_t* in, uint8_t* out, uint32_t width, uint32_t height, uint32_t pixelSize,
                    uint32_t stride) {
    // This check comes first, so a bad pixel size gives -1 even for an empty image or null
    // buffers, which otherwise return 0.
    if (pixelSize != 2 && pixelSize != 3) return -1;
    if (height == 0 || width == 0 || in == nullptr || out == nullptr) return 0;
    uint8_t block[48];
    // The 64-bit counters cannot wrap when a size is near the 32-bit limit.
    for (uint64_t y = 0; y < height; y += 4) {
        const uint32_t rows = static_cast<uint32_t>(std::min<uint64_t>(4, height - y));
        for (uint64_t x = 0; x < width; x += 4) {
            // At width 10 the third block starts at x = 8 and shows 2 columns; its other two are
            // decoded but not copied.
            const uint32_t columns = static_cast<uint32_t>(std::min<uint64_t>(4, width - x));
            etc1DecodeBlock(in, block);
            in += 8;
            for (uint32_t cy = 0; cy < rows; ++cy) {
                const uint8_t* p = block + cy * 12;
                uint8_t* q = out + (y + cy) * stride + x * pixelSize;
                for (uint32_t cx = 0; cx < columns; ++cx, p += 3) {
                    if (pixelSize == 3) {
                        q[0] = p[0];
                        q[1] = p[1];
                        q[2] = p[2];
                        q += 3;
                    } else {
                        // For example, (255, 128, 0) packs to 0xFC00 and is stored as 00 FC,
                        // whatever the host's byte order.
                        const uint32_t rgb565 = ((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3);
                        q[0] = static_cast<uint8_t>(rgb565);
                        q[1] = static_cast<uint8_t>(rgb565 >> 8);
                        q += 2;
                    }
                }
            }
        }
    }
    return 0;
}

bool pkmIsValid(const uint8_t* header) {
    using etc1_detail::readBigEndian16;
    if (header == nullptr || std::memcmp(header, "PKM 10", 6) != 0) return false;
    if (readBigEndian16(header + 6) != 0) return false;
    const uint16_t encodedWidth = readBigEndian16(header + 8);
    const uint16_t encodedHeight = readBigEndian16(header + 10);
    const uint16_t width = readBigEndian16(header + 12);
    const uint16_t height = readBigEndian16(header + 14);
    // The encoded size may exceed the visible one by at most 3 pixels: 10 in 12 passes, 10 in 16
    // does not.
    return encodedWidth >= width && encodedWidth - width < 4 && encodedHeight >= height &&
           encodedHeight - height < 4;
}

uint16_t pkmGetWidth(const uint8_t* header) {
    return etc1_detail::readBigEndian16(header + 12);
}

uint16_t pkmGetHeight(const uint8_t* header) {
    return etc1_detail::readBigEndian16(header + 14);
}

}  // namespace bolt
