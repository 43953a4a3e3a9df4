#include "bolt/foundation/image/ATITCDecoder.h"

#include <cstddef>

#include "bolt/foundation/image/BlockDecoderCommon.h"

namespace bolt {

namespace atitc_detail {

// Colour 0 is RGB555 with the mode flag in bit 15; its low five bits go to byte 0. Green is
// widened to six bits with a zero below (bit 4 belongs to the low channel, not to green).
uint32_t expandATCColour0(uint16_t c, uint32_t alpha) {
    const uint32_t byte0 = (c & 0x1F) << 3;
    const uint32_t byte1 = (((c >> 4) & 0x3E) << 2) | ((c >> 8) & 0x3);
    const uint32_t byte2 = ((c >> 10) & 0x1F) << 3;
    return byte0 | (byte1 << 8) | (byte2 << 16) | (alpha << 24);
}

// Colour 1 is RGB565 with its low five bits in byte 0.
uint32_t expandATCColour1(uint16_t c, uint32_t alpha) {
    const uint32_t byte0 = (c & 0x1F) << 3;
    const uint32_t g6 = (c >> 5) & 0x3F;
    const uint32_t byte1 = (g6 << 2) | (g6 >> 4);
    const uint32_t byte2 = ((c >> 11) & 0x1F) << 3;
    return byte0 | (byte1 << 8) | (byte2 << 16) | (alpha << 24);
}

}  // namespace atitc_detail

void atitcDecodeBlock(const uint8_t* block, uint32_t* out, int stride, int kind) {
    using namespace block_decode_detail;
    BlockAlpha alpha;
    const BlockAlpha* blockAlpha = nullptr;
    if (kind == ATC_EXPLICIT_ALPHA) {
        alpha = explicitAlpha(block);
        blockAlpha = &alpha;
        block += 8;
    } else if (kind == ATC_INTERPOLATED_ALPHA) {
        alpha = interpolatedAlpha(block);
        blockAlpha = &alpha;
        block += 8;
    }

    const uint16_t raw0 = readLittleEndian16(block);
    const uint16_t raw1 = readLittleEndian16(block + 2);
    const uint32_t alphaByte = kind == ATC_RGB ? 0xFFu : 0u;
    const uint32_t c0 = atitc_detail::expandATCColour0(raw0, alphaByte);
    const uint32_t c1 = atitc_detail::expandATCColour1(raw1, alphaByte);
    uint32_t colours[4];
    if (raw0 & 0x8000) {
        // Black, colour 0 less a quarter of colour 1, colour 0, colour 1. The subtraction runs on
        // the packed words, so a channel that goes below zero borrows from its neighbour.
        const uint32_t redBlue = ((c0 & 0xFF00FFu) - ((c1 & 0xFF00FFu) >> 2)) & 0xFF00FEu;
        const uint32_t green = ((c0 & 0xFF00u) - ((c1 & 0xFF00u) >> 2)) & 0xFF00u;
        colours[0] = 0;
        colours[1] = redBlue | green | (alphaByte << 24);
        colours[2] = c0;
        colours[3] = c1;
    } else {
        colours[0] = c0;
        colours[1] = blendTwoThirds(c0, c1);
        colours[2] = blendTwoThirds(c1, c0);
        colours[3] = c1;
    }
    writeBlockPixels(colours, readLittleEndian32(block + 4), blockAlpha, out, stride);
}

void atitcDecode(const uint8_t* encodeData, uint32_t* decodeData, int pixelsWidth, int pixelsHeight,
                 int kind) {
    if (encodeData == nullptr || decodeData == nullptr || pixelsWidth <= 0 || pixelsHeight <= 0) return;
    // The kind sets the block size; an unknown one cannot be walked.
    if (kind != ATC_RGB && kind != ATC_EXPLICIT_ALPHA && kind != ATC_INTERPOLATED_ALPHA) return;
    const int blockBytes = kind == ATC_RGB ? 8 : 16;
    const int blocksWide = pixelsWidth / 4;
    const int blocksHigh = pixelsHeight / 4;
    for (int by = 0; by < blocksHigh; ++by) {
        for (int bx = 0; bx < blocksWide; ++bx) {
            uint32_t* out =
                decodeData + static_cast<size_t>(by) * 4 * pixelsWidth + static_cast<size_t>(bx) * 4;
            atitcDecodeBlock(encodeData, out, pixelsWidth, kind);
            encodeData += blockBytes;
        }
    }
}

}  // namespace bolt
