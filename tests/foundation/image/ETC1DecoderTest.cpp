#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bolt/foundation/image/ETC1Decoder.h"

namespace bolt {
namespace etc1_decoder_test {

using Bytes = std::vector<uint8_t>;

struct Rgb {
    int r, g, b;
};

Rgb pixelAt(const Bytes& block48, int x, int y) {
    const uint8_t* p = &block48[(y * 4 + x) * 3];
    return {p[0], p[1], p[2]};
}

void expectRgb(const Rgb& actual, const Rgb& expected, const char* what) {
    EXPECT_EQ(actual.r, expected.r) << what;
    EXPECT_EQ(actual.g, expected.g) << what;
    EXPECT_EQ(actual.b, expected.b) << what;
}

TEST(ETC1Decoder, IndividualModeSplitsLeftAndRightHalves) {
    // Red 15 / 0, green 0 / 15, blue 0 / 0, codeword tables 0, every index 0 (+2).
    const uint8_t block[8] = {0xF0, 0x0F, 0x00, 0x00, 0, 0, 0, 0};
    Bytes out(48);
    etc1DecodeBlock(block, out.data());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            expectRgb(pixelAt(out, x, y), x < 2 ? Rgb{255, 2, 2} : Rgb{2, 255, 2}, "pixel");
    }
}

TEST(ETC1Decoder, DifferentialFlippedBlockWithSignedDeltasAndModifiers) {
    // Base red 16 with delta -1, green 0, blue 31 with delta -4; table 7 on top, table 0 below.
    // Index bits (column-major): pixel (0,0) = 3 (-183), pixel (1,0) = 1 (+183), the rest 0.
    const uint8_t block[8] = {0x87, 0x00, 0xFC, 0xE3, 0x00, 0x01, 0x00, 0x11};
    Bytes out(48);
    etc1DecodeBlock(block, out.data());
    expectRgb(pixelAt(out, 0, 0), {0, 0, 72}, "(0,0) clamped low");
    expectRgb(pixelAt(out, 1, 0), {255, 183, 255}, "(1,0) clamped high");
    expectRgb(pixelAt(out, 2, 1), {179, 47, 255}, "(2,1) top half");
    expectRgb(pixelAt(out, 0, 2), {125, 2, 224}, "(0,2) bottom half");
    expectRgb(pixelAt(out, 3, 3), {125, 2, 224}, "(3,3) bottom half");
}

// Four solid blocks for a 6 x 6 image: grey levels 3, 6, 9 and 12 (x 17, + 2).
Bytes solidBlocks() {
    Bytes data;
    for (int v : {3, 6, 9, 12}) {
        const uint8_t packed = static_cast<uint8_t>(v << 4 | v);
        data.insert(data.end(), {packed, packed, packed, 0, 0, 0, 0, 0});
    }
    return data;
}

TEST(ETC1Decoder, PartialBlocksWriteOnlyVisiblePixelsAtTheStride) {
    const Bytes data = solidBlocks();
    const int levels[4] = {53, 104, 155, 206};
    const uint32_t stride = 6 * 3 + 5;
    Bytes out(6 * stride, 0xEE);  // exactly six rows: a write past them is an overflow
    ASSERT_EQ(etc1DecodeImage(data.data(), out.data(), 6, 6, 3, stride), 0);
    for (uint32_t y = 0; y < 6; ++y) {
        for (uint32_t x = 0; x < stride; ++x) {
            const int expected = x < 18 ? levels[(x / 12) + 2 * (y / 4)] : 0xEE;
            EXPECT_EQ(out[y * stride + x], expected) << "byte " << x << " row " << y;
        }
    }

    Bytes rgb565(6 * 12, 0xEE);
    ASSERT_EQ(etc1DecodeImage(data.data(), rgb565.data(), 6, 6, 2, 12), 0);
    // 53 -> R5 6, G6 13, B5 6 = 0x31A6, little-endian.
    EXPECT_EQ(rgb565[0], 0xA6);
    EXPECT_EQ(rgb565[1], 0x31);
    // 206 at the far corner -> 0xCE79.
    EXPECT_EQ(rgb565[5 * 12 + 5 * 2], 0x79);
    EXPECT_EQ(rgb565[5 * 12 + 5 * 2 + 1], 0xCE);
}

TEST(ETC1Decoder, OtherPixelSizesAndEmptyImagesWriteNothing) {
    const Bytes data = solidBlocks();
    Bytes out(16 * 4, 0xEE);
    EXPECT_EQ(etc1DecodeImage(data.data(), out.data(), 4, 4, 4, 16), -1);
    EXPECT_EQ(etc1DecodeImage(data.data(), out.data(), 4, 4, 1, 16), -1);
    EXPECT_EQ(etc1DecodeImage(data.data(), out.data(), 4, 0, 3, 12), 0);
    EXPECT_EQ(out, Bytes(16 * 4, 0xEE));
}

Bytes pkmHeader(const char* magic, uint16_t format, uint16_t encodedWidth, uint16_t encodedHeight,
                uint16_t width, uint16_t height) {
    Bytes header(magic, magic + 6);
    for (uint16_t v : {format, encodedWidth, encodedHeight, width, height}) {
        header.push_back(static_cast<uint8_t>(v >> 8));
        header.push_back(static_cast<uint8_t>(v));
    }
    return header;
}

TEST(ETC1Decoder, PkmHeaderValidity) {
    struct {
        const char* name;
        Bytes header;
        bool valid;
    } cases[] = {
        {"exact", pkmHeader("PKM 10", 0, 64, 32, 64, 32), true},
        {"rounded up by 3", pkmHeader("PKM 10", 0, 260, 8, 257, 5), true},
        {"encoded width 4 more", pkmHeader("PKM 10", 0, 68, 32, 64, 32), false},
        {"encoded height 4 more", pkmHeader("PKM 10", 0, 64, 36, 64, 32), false},
        {"encoded smaller", pkmHeader("PKM 10", 0, 60, 32, 64, 32), false},
        {"format 1", pkmHeader("PKM 10", 1, 64, 32, 64, 32), false},
        {"version 20", pkmHeader("PKM 20", 0, 64, 32, 64, 32), false},
    };
    for (const auto& c : cases) EXPECT_EQ(pkmIsValid(c.header.data()), c.valid) << c.name;

    const Bytes header = pkmHeader("PKM 10", 0, 260, 8, 257, 5);
    EXPECT_EQ(pkmGetWidth(header.data()), 257);
    EXPECT_EQ(pkmGetHeight(header.data()), 5);
}

}  // namespace etc1_decoder_test
}  // namespace bolt
