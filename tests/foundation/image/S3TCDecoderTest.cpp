/*
 * Hand-packs compressed 4 x 4 texture blocks, runs them through the S3TC and ATITC decoders and
 * compares the 32-bit pixels that come out. The builders turn endpoints and per-pixel indices into
 * bytes, and for kinds with alpha concat puts the 8 alpha bytes ahead of the 8 colour bytes.
 * decodeOneBlock decodes into a buffer prefilled with a marker, so a pixel left unwritten shows up
 * as a mismatch. The expected values pin the rounding as well as the bit layout.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bolt/foundation/image/ATITCDecoder.h"
#include "bolt/foundation/image/S3TCDecoder.h"

namespace bolt {
namespace s3tc_decoder_test {

using Bytes = std::vector<uint8_t>;

// Red sits in the lowest byte and alpha in the highest. Nothing is masked, so an argument above
// 255 would spill into the next channel.
uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

// A colour block: two 16-bit colours and the 2-bit index of each pixel, rows top first.
Bytes colourBlock(uint16_t c0, uint16_t c1, const int (&index)[16]) {
    // Pixel 0 takes the lowest two bits: a row with indices 0, 1, 2, 3 packs to 0 + 4 + 32 + 192 =
    // 0xE4.
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) bits |= static_cast<uint32_t>(index[i] & 3) << (2 * i);
    return {static_cast<uint8_t>(c0),         static_cast<uint8_t>(c0 >> 8),
            static_cast<uint8_t>(c1),         static_cast<uint8_t>(c1 >> 8),
            static_cast<uint8_t>(bits),       static_cast<uint8_t>(bits >> 8),
            static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
}

// Two endpoint bytes, then sixteen 3-bit indices in 6 bytes, lowest bits first. Indices straddle
// bytes (pixel 2 occupies bits 6 to 8), so they are gathered in one 64-bit word before it is cut
// up.
Bytes interpolatedAlphaBlock(uint8_t a0, uint8_t a1, const int (&index)[16]) {
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) bits |= static_cast<uint64_t>(index[i] & 7) << (3 * i);
    Bytes block = {a0, a1};
    for (int i = 0; i < 6; ++i) block.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return block;
}

// Even pixels take the low half of each byte: alphas 0 and 1 give a first byte of 0x10.
Bytes explicitAlphaBlock(const int (&alpha)[16]) {
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) bits |= static_cast<uint64_t>(alpha[i] & 15) << (4 * i);
    Bytes block;
    for (int i = 0; i < 8; ++i) block.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return block;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// `kind` belongs to the decoder that `atc` selects. The block must hold all the bytes that kind
// needs, since neither decoder is told its length.
std::vector<uint32_t> decodeOneBlock(const Bytes& block, int kind, bool atc = false) {
    std::vector<uint32_t> out(16, 0xDEADBEEF);
    if (atc) {
        atitcDecode(block.data(), out.data(), 4, 4, kind);
    } else {
        s3tcDecode(block.data(), out.data(), 4, 4, kind);
    }
    return out;
}

const int kColumnIndex[16] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
const int kZeros[16] = {};

TEST(S3TCDecoder, DXT1FourColourModeBlendsByTwentyOneSixtyFourths) {
    // Red and blue: the thirds come out of (2a + b) x 21 >> 6, not exact division.
    std::vector<uint32_t> out = decodeOneBlock(colourBlock(0xF800, 0x001F, kColumnIndex), S3TC_DXT1);
    // Index 2 gives 2 x 248 x 21 = 10416, and 10416 >> 6 = 162, where dividing by three would give
    // 165.
    const uint32_t expected[4] = {rgba(248, 0, 0, 255), rgba(0, 0, 248, 255), rgba(162, 0, 81, 255),
                                  rgba(81, 0, 162, 255)};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], expected[i % 4]) << i;
}

TEST(S3TCDecoder, RGB565Expansion) {
    // Red and blue are only shifted left by 3, so 31 becomes 248, while green also repeats its top
    // bits at the bottom and reaches 255.
    struct {
        uint16_t colour;
        uint32_t expected;
    } cases[] = {{0xFFFF, rgba(248, 255, 248, 255)},
                 {0x07E0, rgba(0, 255, 0, 255)},
                 {0x0420, rgba(0, 134, 0, 255)},  // green 33: (33 << 2) | (33 >> 4)
                 {0x8010, rgba(128, 0, 128, 255)}};
    for (const auto& c : cases) {
        EXPECT_EQ(decodeOneBlock(colourBlock(c.colour, 0, kZeros), S3TC_DXT1)[5], c.expected)
            << std::hex << c.colour;
    }
}

TEST(S3TCDecoder, DXT1ThreeColourModeWhenColoursDoNotDescend) {
    for (uint16_t c1 : {uint16_t(0xF800), uint16_t(0xFFFF)}) {
        std::vector<uint32_t> out = decodeOneBlock(colourBlock(0xF800, c1, kColumnIndex), S3TC_DXT1);
        const uint32_t c1Word = c1 == 0xF800 ? rgba(248, 0, 0, 255) : rgba(248, 255, 248, 255);
        EXPECT_EQ(out[0], rgba(248, 0, 0, 255));
        EXPECT_EQ(out[1], c1Word);
        // Index 2 is the midpoint, rounded down: (0 + 255) / 2 = 127 for green and (0 + 248) / 2 =
        // 124 for blue.
        EXPECT_EQ(out[2], c1 == 0xF800 ? rgba(248, 0, 0, 255) : rgba(248, 127, 124, 255));
        EXPECT_EQ(out[3], 0u) << "transparent black";
    }
}

TEST(S3TCDecoder, DXT3TakesExplicitAlphaTimesSeventeen) {
    int alpha[16];
    for (int i = 0; i < 16; ++i) alpha[i] = i;
    std::vector<uint32_t> out =
        decodeOneBlock(concat(explicitAlphaBlock(alpha), colourBlock(0x001F, 0xF800, kZeros)), S3TC_DXT3);
    // Colour 0 < colour 1 would be three-colour mode in DXT1; DXT3 always has four colours.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], rgba(0, 0, 248, i * 17)) << i;
}

TEST(S3TCDecoder, DXT5InterpolatedAlphaTables) {
    // With a0 above a1, indices 2 to 7 step in sevenths: index 2 is (6 x 255 + 0) / 7 = 218. With
    // a0 below a1, indices 2 to 5 step in fifths, index 2 being (4 x 0 + 255) / 5 = 51, and 6 and
    // 7 are fixed at 0 and 255.
    struct {
        uint8_t a0, a1;
        int index;
        uint32_t alpha;
    } cases[] = {
        {255, 0, 0, 255}, {255, 0, 1, 0},   {255, 0, 2, 218}, {255, 0, 7, 36},  // (a0 + 6 a1) / 7
        {0, 255, 2, 51},  {0, 255, 5, 204}, {0, 255, 6, 0},   {0, 255, 7, 255}, {100, 100, 3, 100},
    };
    for (const auto& c : cases) {
        int index[16];
        for (int& i : index) i = c.index;
        std::vector<uint32_t> out = decodeOneBlock(
            concat(interpolatedAlphaBlock(c.a0, c.a1, index), colourBlock(0x07E0, 0, kZeros)), S3TC_DXT5);
        EXPECT_EQ(out[9], rgba(0, 255, 0, c.alpha)) << int(c.a0) << " " << int(c.a1) << " index " << c.index;
    }
}

TEST(S3TCDecoder, BlocksLandInRowsAndPartialEdgeBlocksAreLeftAlone) {
    // 10 x 6 pixels: two rows of blocks would need 8 pixels of height, so one row of two blocks.
    const uint16_t colours[2] = {0xF800, 0x07E0};
    Bytes data;
    for (uint16_t c : colours) data = concat(data, colourBlock(c, 0, kZeros));
    // The marker must survive in columns 8 and 9 and rows 4 and 5, while decoded rows still
    // advance by the full width of 10.
    std::vector<uint32_t> out(10 * 6, 0x12345678);
    s3tcDecode(data.data(), out.data(), 10, 6, S3TC_DXT1);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 10; ++x) {
            uint32_t expected = 0x12345678;
            if (y < 4 && x < 8) expected = x < 4 ? rgba(248, 0, 0, 255) : rgba(0, 255, 0, 255);
            EXPECT_EQ(out[y * 10 + x], expected) << x << "," << y;
        }
    }
}

TEST(S3TCDecoder, UnknownKindWritesNothing) {
    Bytes block = colourBlock(0xF800, 0, kZeros);
    EXPECT_EQ(decodeOneBlock(block, 2)[0], 0xDEADBEEFu);
}

TEST(ATITCDecoder, ColoursAndModeClearPalette) {
    // Colour 0 is RGB555 with its low bits in byte 0; colour 1 RGB565, low bits in byte 0 too.
    std::vector<uint32_t> out = decodeOneBlock(colourBlock(0x001F, 0xF800, kColumnIndex), ATC_RGB, true);
    // Unlike DXT1, the palette runs in order from colour 0 at index 0 to colour 1 at index 3, with
    // the blends between. The lowest five bits land in the red byte.
    EXPECT_EQ(out[0], rgba(248, 0, 0, 255));
    EXPECT_EQ(out[1], rgba(162, 0, 81, 255));
    EXPECT_EQ(out[2], rgba(81, 0, 162, 255));
    EXPECT_EQ(out[3], rgba(0, 0, 248, 255));

    // Green has five bits here and tops out at 248 | 3 = 251, not 255.
    struct {
        uint16_t c0;
        uint32_t expected;
    } colour0[] = {{0x03E0, rgba(0, 251, 0, 255)},
                   {0x7C00, rgba(0, 0, 248, 255)},
                   {0x0010, rgba(128, 0, 0, 255)}};  // the low channel's top bit stays out of green
    for (const auto& c : colour0) {
        EXPECT_EQ(decodeOneBlock(colourBlock(c.c0, 0, kZeros), ATC_RGB, true)[0], c.expected)
            << std::hex << c.c0;
    }
}

TEST(ATITCDecoder, ModeBitGivesBlackAndColourZeroLessAQuarterOfColourOne) {
    // Bit 15 of colour 0 selects this palette and belongs to no channel: at index 2, 0x801F still
    // decodes to red 248.
    std::vector<uint32_t> out = decodeOneBlock(colourBlock(0x801F, 0x001F, kColumnIndex), ATC_RGB, true);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], rgba(186, 0, 0, 255));  // 248 - 62, bit 0 masked off
    EXPECT_EQ(out[2], rgba(248, 0, 0, 255));
    EXPECT_EQ(out[3], rgba(248, 0, 0, 255));
}

TEST(ATITCDecoder, AlphaKinds) {
    int alpha[16];
    for (int i = 0; i < 16; ++i) alpha[i] = 15 - i;
    int index[16];
    for (int i = 0; i < 16; ++i) index[i] = i % 2;
    const Bytes colour = colourBlock(0x001F, 0x001F, kZeros);
    std::vector<uint32_t> explicitOut =
        decodeOneBlock(concat(explicitAlphaBlock(alpha), colour), ATC_EXPLICIT_ALPHA, true);
    std::vector<uint32_t> interpolatedOut =
        decodeOneBlock(concat(interpolatedAlphaBlock(200, 10, index), colour), ATC_INTERPOLATED_ALPHA, true);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(explicitOut[i], rgba(248, 0, 0, (15 - i) * 17)) << i;
        EXPECT_EQ(interpolatedOut[i], rgba(248, 0, 0, i % 2 ? 10 : 200)) << i;
    }
}

}  // namespace s3tc_decoder_test
}  // namespace bolt
