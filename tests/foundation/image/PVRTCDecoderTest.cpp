#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bolt/foundation/image/PVRTCDecoder.h"

namespace bolt {
namespace pvrtc_decoder_test {

using Bytes = std::vector<uint8_t>;

uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

void putWord(Bytes& data, size_t offset, uint32_t word) {
    for (int i = 0; i < 4; ++i) data[offset + i] = static_cast<uint8_t>(word >> (8 * i));
}

// `count` blocks, all with the same modulation bits and colour word.
Bytes uniformBlocks(size_t count, uint32_t modulation, uint32_t colour) {
    Bytes data(count * 8);
    for (size_t i = 0; i < count; ++i) {
        putWord(data, i * 8, modulation);
        putWord(data, i * 8 + 4, colour);
    }
    return data;
}

// Colour A opaque red (RGB554), colour B opaque blue (RGB555); bit 0 is the block's mode flag.
constexpr uint32_t kRedToBlue = 0x801FFC00u;

std::vector<uint32_t> decode(const Bytes& data, int width, int height, int mode) {
    std::vector<uint32_t> out(static_cast<size_t>(width) * height, 0xDEADBEEF);
    EXPECT_EQ(pvrtcDecompress(data.data(), width, height, out.data(), mode), width * height / 2);
    return out;
}

TEST(PVRTCDecoder, TwiddledBlockOrder) {
    struct {
        uint32_t xBlocks, yBlocks, x, y, index;
    } cases[] = {
        {4, 4, 0, 1, 1},
        {4, 4, 1, 0, 2},
        {4, 4, 1, 1, 3},
        {4, 4, 0, 2, 4},
        {4, 4, 2, 0, 8},
        {4, 4, 3, 3, 15},
        // Wider than high: the column's bits above the smaller count follow on top.
        {4, 2, 2, 1, 5},
        {4, 2, 3, 0, 6},
        // Higher than wide: the row's.
        {2, 4, 1, 3, 7},
        {2, 8, 0, 6, 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pvrtcTwiddleIndex(c.xBlocks, c.yBlocks, c.x, c.y), c.index)
            << c.xBlocks << "x" << c.yBlocks << " (" << c.x << "," << c.y << ")";
    }
}

TEST(PVRTCDecoder, FourBitModulationWeights) {
    // Each row of a block takes the indices 0, 1, 2, 3 from left to right.
    const uint32_t standard[4] = {rgba(255, 0, 0, 255), rgba(159, 0, 95, 255), rgba(95, 0, 159, 255),
                                  rgba(0, 0, 255, 255)};
    // Punch-through: weights 0, 4, 4, 8, and index 2 is fully transparent.
    const uint32_t punchThrough[4] = {rgba(255, 0, 0, 255), rgba(127, 0, 127, 255), rgba(127, 0, 127, 0),
                                      rgba(0, 0, 255, 255)};
    for (bool punch : {false, true}) {
        std::vector<uint32_t> out =
            decode(uniformBlocks(4, 0xE4E4E4E4u, kRedToBlue | (punch ? 1 : 0)), 8, 8, 0);
        const uint32_t* expected = punch ? punchThrough : standard;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                EXPECT_EQ(out[y * 8 + x], expected[x % 4]) << x << "," << y << " " << punch;
            }
        }
    }
}

TEST(PVRTCDecoder, TranslucentColourEncodings) {
    // A: alpha 4, red 15, green 8, blue 7 (ARGB3443); B: alpha 7, red 0, green 15, blue 3 (ARGB3444).
    const uint32_t colour = 0x70F34F8Eu;
    std::vector<uint32_t> allA = decode(uniformBlocks(4, 0x00000000u, colour), 8, 8, 0);
    std::vector<uint32_t> allB = decode(uniformBlocks(4, 0xFFFFFFFFu, colour), 8, 8, 0);
    EXPECT_EQ(allA[27], rgba(255, 140, 255, 136));
    EXPECT_EQ(allB[27], rgba(0, 255, 49, 238));
}

TEST(PVRTCDecoder, ColoursBlendBilinearlyBetweenBlockCentresAndWrap) {
    // Colour A only (modulation 0): red, blue, green and black blocks at (0,0), (1,0), (0,1), (1,1),
    // stored in twiddled order 0, 2, 1, 3.
    Bytes data(32, 0);
    putWord(data, 0 * 8 + 4, 0xFC00);  // (0,0) red
    putWord(data, 2 * 8 + 4, 0x801E);  // (1,0) blue
    putWord(data, 1 * 8 + 4, 0x83E0);  // (0,1) green
    putWord(data, 3 * 8 + 4, 0x8000);  // (1,1) black
    std::vector<uint32_t> out = decode(data, 8, 8, 0);
    EXPECT_EQ(out[2 * 8 + 2], rgba(255, 0, 0, 255)) << "centre of (0,0)";
    EXPECT_EQ(out[2 * 8 + 6], rgba(0, 0, 255, 255)) << "centre of (1,0)";
    EXPECT_EQ(out[6 * 8 + 2], rgba(0, 255, 0, 255)) << "centre of (0,1)";
    EXPECT_EQ(out[6 * 8 + 6], rgba(0, 0, 0, 255)) << "centre of (1,1)";
    EXPECT_EQ(out[2 * 8 + 4], rgba(127, 0, 127, 255)) << "half way from red to blue";
    EXPECT_EQ(out[0], rgba(63, 63, 63, 255)) << "corner: a quarter of each, across the wrap";
}

TEST(PVRTCDecoder, TwoBitDirectMode) {
    // One bit per pixel: the top two rows of every 8 x 4 block take colour B.
    std::vector<uint32_t> out = decode(uniformBlocks(4, 0x0000FFFFu, kRedToBlue), 16, 8, 1);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(out[y * 16 + x], y % 4 < 2 ? rgba(0, 0, 255, 255) : rgba(255, 0, 0, 255))
                << x << "," << y;
        }
    }
}

TEST(PVRTCDecoder, TwoBitInterpolatedModes) {
    // Stored pixels of rows 0 and 2 are 3 (weight 8), of rows 1 and 3 are 0. Pixel (1,0) is not
    // stored: it has 8 to its left and right and 0 above and below.
    struct {
        const char* name;
        uint32_t modulation;
        uint32_t missing;
    } cases[] = {
        {"both directions", 0x00FF00FEu, rgba(127, 0, 127, 255)},  // (8 + 8 + 0 + 0 + 2) / 4 = 4
        {"horizontal only", 0x00EF00FFu, rgba(0, 0, 255, 255)},    // bit 0 set, bit 20 clear
        {"vertical only", 0x00FF00FFu, rgba(255, 0, 0, 255)},      // bit 0 and bit 20 set
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> out = decode(uniformBlocks(4, c.modulation, kRedToBlue | 1), 16, 8, 1);
        EXPECT_EQ(out[0], rgba(0, 0, 255, 255)) << c.name << ": stored (0,0)";
        EXPECT_EQ(out[16 + 1], rgba(255, 0, 0, 255)) << c.name << ": stored (1,1)";
        EXPECT_EQ(out[1], c.missing) << c.name << ": interpolated (1,0)";
    }
}

TEST(PVRTCDecoder, SmallImagesUseTwoByTwoBlocksAndWriteOnlyTheirPixels) {
    // 4 x 4 at 4 bpp and 8 x 4 at 2 bpp still read 2 x 2 blocks (32 bytes, sized exactly so that
    // a wrong address is an over-read), and write only width x height pixels.
    struct {
        int width, height, mode;
    } cases[] = {{4, 4, 0}, {8, 4, 1}, {2, 2, 0}};
    for (const auto& c : cases) {
        const Bytes data = uniformBlocks(4, 0, kRedToBlue);
        std::vector<uint32_t> out = decode(data, c.width, c.height, c.mode);
        for (uint32_t pixel : out) EXPECT_EQ(pixel, rgba(255, 0, 0, 255)) << c.width << "x" << c.height;
    }
}

TEST(PVRTCDecoder, BlockCountsThatAreNotPowersOfTwoAreRefused) {
    const Bytes data = uniformBlocks(3 * 2, 0, kRedToBlue);
    std::vector<uint32_t> out(12 * 8, 0xDEADBEEF);
    EXPECT_EQ(pvrtcDecompress(data.data(), 12, 8, out.data(), 0), 0);
    EXPECT_EQ(out, std::vector<uint32_t>(12 * 8, 0xDEADBEEF));
    EXPECT_EQ(pvrtcDecompress(data.data(), 0, 8, out.data(), 0), 0);
}

}  // namespace pvrtc_decoder_test
}  // namespace bolt
