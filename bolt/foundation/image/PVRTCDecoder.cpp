#include "bolt/foundation/image/PVRTCDecoder.h"

#include <cstddef>

namespace bolt {

namespace pvrtc_detail {

// A block colour at the format's own precision: 5 bits of red, green and blue, 4 of alpha.
struct PvrtcColour {
    int r, g, b, a;
};

enum class InterpolationMode { Both, Horizontal, Vertical };

const int kStandardWeights[4] = {0, 3, 5, 8};
const int kPunchThroughWeights[4] = {0, 4, 4, 8};

uint32_t readLittleEndian32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int widen4To5(int x) {
    return (x << 1) | (x >> 3);
}

// Colour A: the low half of the colour word above the mode bit; opaque RGB554 or ARGB3443.
PvrtcColour unpackColourA(uint32_t colourBits) {
    if (colourBits & 0x8000u) {
        const int b4 = (colourBits >> 1) & 0xF;
        return {static_cast<int>((colourBits >> 10) & 0x1F), static_cast<int>((colourBits >> 5) & 0x1F),
                widen4To5(b4), 0xF};
    }
    const int b3 = (colourBits >> 1) & 0x7;
    return {widen4To5((colourBits >> 8) & 0xF), widen4To5((colourBits >> 4) & 0xF), (b3 << 2) | (b3 >> 1),
            static_cast<int>(((colourBits >> 12) & 0x7) << 1)};
}

// Colour B: the high half; opaque RGB555 or ARGB3444.
PvrtcColour unpackColourB(uint32_t colourBits) {
    const uint32_t c = colourBits >> 16;
    if (c & 0x8000u) {
        return {static_cast<int>((c >> 10) & 0x1F), static_cast<int>((c >> 5) & 0x1F),
                static_cast<int>(c & 0x1F), 0xF};
    }
    return {widen4To5((c >> 8) & 0xF), widen4To5((c >> 4) & 0xF), widen4To5(c & 0xF),
            static_cast<int>(((c >> 12) & 0x7) << 1)};
}

bool isPowerOfTwo(int x) {
    return x > 0 && (x & (x - 1)) == 0;
}

int wrap(int value, int count) {
    const int r = value % count;
    return r < 0 ? r + count : r;
}

struct PvrtcImage {
    const uint8_t* data;
    int xBlocks, yBlocks;
    int blockWidth;  // 4 or 8; blocks are always 4 pixels high
    bool twoBit;

    const uint8_t* block(int bx, int by) const {
        const uint32_t index = pvrtcTwiddleIndex(
            static_cast<uint32_t>(xBlocks), static_cast<uint32_t>(yBlocks),
            static_cast<uint32_t>(wrap(bx, xBlocks)), static_cast<uint32_t>(wrap(by, yBlocks)));
        return data + static_cast<size_t>(index) * 8;
    }
};

// The bilinear upscale of colours A and B at a pixel that lies (fx, fy) past the centre of block
// (bx, by), between it and its right, lower and lower-right neighbours. Channels come out 8-bit.
void pvrtcInterpolateColours(const PvrtcImage& image, int bx, int by, int fx, int fy, int outA[4],
                             int outB[4]) {
    const int w = image.blockWidth;
    const int weights[4] = {(w - fx) * (4 - fy), fx * (4 - fy), (w - fx) * fy, fx * fy};
    const uint8_t* blocks[4] = {image.block(bx, by), image.block(bx + 1, by), image.block(bx, by + 1),
                                image.block(bx + 1, by + 1)};
    int sumA[4] = {0, 0, 0, 0};
    int sumB[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const uint32_t colourBits = readLittleEndian32(blocks[i] + 4);
        const PvrtcColour a = unpackColourA(colourBits);
        const PvrtcColour b = unpackColourB(colourBits);
        sumA[0] += a.r * weights[i];
        sumA[1] += a.g * weights[i];
        sumA[2] += a.b * weights[i];
        sumA[3] += a.a * weights[i];
        sumB[0] += b.r * weights[i];
        sumB[1] += b.g * weights[i];
        sumB[2] += b.b * weights[i];
        sumB[3] += b.a * weights[i];
    }
    // The weights add up to 16 (4 bpp) or 32 (2 bpp); bring both to 32, then widen 5-bit colour
    // and 4-bit alpha to 8 bits by repeating their top bits.
    const int scale = w == 4 ? 2 : 1;
    for (int c = 0; c < 4; ++c) {
        const int va = sumA[c] * scale;
        const int vb = sumB[c] * scale;
        if (c < 3) {
            outA[c] = (va >> 7) + (va >> 2);
            outB[c] = (vb >> 7) + (vb >> 2);
        } else {
            outA[c] = (va >> 5) + (va >> 1);
            outB[c] = (vb >> 5) + (vb >> 1);
        }
    }
}

// 2 bpp interpolated blocks store every other pixel; the first stored value and, when the block
// picks a one-direction mode, the eleventh lose their low bit to the mode flags.
int storedTwoBitValue(uint32_t modulation, int lx, int ly) {
    const int index = ly * 4 + (lx >> 1);
    int value = (modulation >> (2 * index)) & 3;
    if (index == 0 || (index == 10 && (modulation & 1))) value = (value & 2) ? 3 : 0;
    return value;
}

// The modulation weight of a pixel that has its own value: every 4 bpp pixel, every pixel of a
// 2 bpp direct block and the stored half of a 2 bpp interpolated block.
int ownWeight(const PvrtcImage& image, int x, int y, bool* transparent) {
    const uint8_t* block = image.block(x / image.blockWidth, y / 4);
    const uint32_t modulation = readLittleEndian32(block);
    const bool modeFlag = (readLittleEndian32(block + 4) & 1) != 0;
    const int lx = x % image.blockWidth;
    const int ly = y % 4;
    if (!image.twoBit) {
        const int value = (modulation >> (2 * (ly * 4 + lx))) & 3;
        if (modeFlag) {
            if (transparent) *transparent = value == 2;
            return kPunchThroughWeights[value];
        }
        return kStandardWeights[value];
    }
    if (!modeFlag) return ((modulation >> (ly * 8 + lx)) & 1) ? 8 : 0;
    return kStandardWeights[storedTwoBitValue(modulation, lx, ly)];
}

int modulationWeight(const PvrtcImage& image, int x, int y, bool* transparent) {
    *transparent = false;
    if (image.twoBit) {
        const uint8_t* block = image.block(x / image.blockWidth, y / 4);
        const uint32_t modulation = readLittleEndian32(block);
        const bool interpolated = (readLittleEndian32(block + 4) & 1) != 0;
        // Block sizes are even, so a pixel's parity is the same in the block and in the image,
        // and the four neighbours of a missing value always hold their own.
        if (interpolated && ((x ^ y) & 1)) {
            InterpolationMode mode = InterpolationMode::Both;
            if (modulation & 1) {
                mode =
                    (modulation & (1u << 20)) ? InterpolationMode::Vertical : InterpolationMode::Horizontal;
            }
            const int width = image.xBlocks * image.blockWidth;
            const int height = image.yBlocks * 4;
            const int left = ownWeight(image, wrap(x - 1, width), y, nullptr);
            const int right = ownWeight(image, wrap(x + 1, width), y, nullptr);
            const int up = ownWeight(image, x, wrap(y - 1, height), nullptr);
            const int down = ownWeight(image, x, wrap(y + 1, height), nullptr);
            switch (mode) {
                case InterpolationMode::Horizontal:
                    return (left + right + 1) / 2;
                case InterpolationMode::Vertical:
                    return (up + down + 1) / 2;
                case InterpolationMode::Both:
                    break;
            }
            return (left + right + up + down + 2) / 4;
        }
    }
    return ownWeight(image, x, y, transparent);
}

}  // namespace pvrtc_detail

uint32_t pvrtcTwiddleIndex(uint32_t xBlocks, uint32_t yBlocks, uint32_t x, uint32_t y) {
    uint32_t minDimension = xBlocks;
    uint32_t largerCoordinate = y;
    if (yBlocks < xBlocks) {
        minDimension = yBlocks;
        largerCoordinate = x;
    }
    uint32_t twiddled = 0;
    uint32_t shift = 0;
    for (uint32_t bit = 1; bit < minDimension && shift < 16; bit <<= 1, ++shift) {
        if (y & bit) twiddled |= 1u << (2 * shift);
        if (x & bit) twiddled |= 1u << (2 * shift + 1);
    }
    return twiddled | ((largerCoordinate >> shift) << (2 * shift));
}

int pvrtcDecompress(const uint8_t* compressedData, int width, int height, uint32_t* out, int mode) {
    using namespace pvrtc_detail;
    if (compressedData == nullptr || out == nullptr || width <= 0 || height <= 0) return 0;
    const bool twoBit = mode == 1;
    const int blockWidth = twoBit ? 8 : 4;
    PvrtcImage image{compressedData, width / blockWidth, height / 4, blockWidth, twoBit};
    if (image.xBlocks < 2) image.xBlocks = 2;
    if (image.yBlocks < 2) image.yBlocks = 2;
    if (!isPowerOfTwo(image.xBlocks) || !isPowerOfTwo(image.yBlocks)) return 0;

    for (int y = 0; y < height; ++y) {
        // Colours are defined at block centres; a pixel blends the four centres around it.
        const int py = y - 2;
        const int by = py >= 0 ? py / 4 : -1;
        const int fy = py - by * 4;
        for (int x = 0; x < width; ++x) {
            const int px = x - blockWidth / 2;
            const int bx = px >= 0 ? px / blockWidth : -1;
            const int fx = px - bx * blockWidth;
            int colourA[4];
            int colourB[4];
            pvrtcInterpolateColours(image, bx, by, fx, fy, colourA, colourB);
            bool transparent = false;
            const int weight = modulationWeight(image, x, y, &transparent);
            uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c) {
                const int value = ((colourB[c] - colourA[c]) * weight + colourA[c] * 8) >> 3;
                pixel |= static_cast<uint32_t>(value & 0xFF) << (8 * c);
            }
            if (transparent) pixel &= 0x00FFFFFFu;
            out[static_cast<size_t>(y) * width + x] = pixel;
        }
    }
    return static_cast<int>(static_cast<int64_t>(width) * height / 2);
}

}  // namespace bolt
