/*
 * Turns S3TC blocks into RGBA words, walking the image left to right and top to bottom. Each block
 * yields a four-entry palette from its two RGB565 end colours, and its 2-bit indices pick from
 * that palette. DXT3 and DXT5 blocks begin with 8 bytes of alpha, which are unpacked first and
 * handed separately to the pixel writer.
 */
#include "bolt/foundation/image/S3TCDecoder.h"

#include <cstddef>
#include <cstdint>

#include "bolt/foundation/image/BlockDecoderCommon.h"

namespace bolt {

namespace s3tc_detail {

// RGB565 to bytes R, G, B: red and blue keep zero low bits, green repeats its top bits.
uint32_t expandS3TCColour(uint16_t c, uint32_t alpha) {
    const uint32_t r = ((c >> 11) & 0x1F) << 3;
    const uint32_t g6 = (c >> 5) & 0x3F;
    const uint32_t g = (g6 << 2) | (g6 >> 4);
    const uint32_t b = (c & 0x1F) << 3;
    return r | (g << 8) | (b << 16) | (alpha << 24);
}

}  // namespace s3tc_detail

void s3tcDecodeBlock(const uint8_t* block, uint32_t* out, int stride, int kind) {
    using namespace block_decode_detail;
    BlockAlpha alpha;
    const BlockAlpha* blockAlpha = nullptr;
    if (kind == S3TC_DXT3) {
        alpha = explicitAlpha(block);
        blockAlpha = &alpha;
        block += 8;
    } else if (kind == S3TC_DXT5) {
        alpha = interpolatedAlpha(block);
        blockAlpha = &alpha;
        block += 8;
    }

    const uint16_t c0 = readLittleEndian16(block);
    const uint16_t c1 = readLittleEndian16(block + 2);
    // DXT3 and DXT5 palette entries keep a zero alpha byte, because their alpha travels in
    // blockAlpha.
    const uint32_t opaque = kind == S3TC_DXT1 ? 0xFFu : 0u;
    uint32_t colours[4];
    colours[0] = s3tc_detail::expandS3TCColour(c0, opaque);
    colours[1] = s3tc_detail::expandS3TCColour(c1, opaque);
    // DXT1 picks its mode by comparing the raw 565 values, so swapping the end colours changes the
    // meaning of index 3.
    if (kind != S3TC_DXT1 || c0 > c1) {
        colours[2] = blendTwoThirds(colours[0], colours[1]);
        colours[3] = blendTwoThirds(colours[1], colours[0]);
    } else {
        // Three colours and transparent black.
        const uint32_t redBlue = (((colours[0] & 0xFF00FFu) + (colours[1] & 0xFF00FFu)) >> 1) & 0xFF00FFu;
        // The mask drops the bit that the shift pushes below green: greens 255 and 0 average to
        // 127.
        const uint32_t green = (((colours[0] & 0xFF00u) + (colours[1] & 0xFF00u)) >> 1) & 0xFF00u;
        colours[2] = redBlue | green | 0xFF000000u;
        colours[3] = 0;
    }
    writeBlockPixels(colours, readLittleEndian32(block + 4), blockAlpha, out, stride);
}

void s3tcDecode(const uint8_t* encodeData, uint32_t* decodeData, int pixelsWidth, int pixelsHeight,
                int kind) {
    if (encodeData == nullptr || decodeData == nullptr || pixelsWidth <= 0 || pixelsHeight <= 0) return;
    // The kind sets the block size; an unknown one cannot be walked.
    if (kind != S3TC_DXT1 && kind != S3TC_DXT3 && kind != S3TC_DXT5) return;
    const int blockBytes = kind == S3TC_DXT1 ? 8 : 16;
    const int blocksWide = pixelsWidth / 4;
    const int blocksHigh = pixelsHeight / 4;
    for (int by = 0; by < blocksHigh; ++by) {
        for (int bx = 0; bx < blocksWide; ++bx) {
            // Widening to size_t before multiplying keeps the offset of a large image from
            // overflowing int.
            uint32_t* out =
                decodeData + static_cast<size_t>(by) * 4 * pixelsWidth + static_cast<size_t>(bx) * 4;
            s3tcDecodeBlock(encodeData, out, pixelsWidth, kind);
            encodeData += blockBytes;
        }
    }
}

}  // namespace bolt
