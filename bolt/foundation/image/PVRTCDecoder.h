#pragma once

#include <cstdint>

// Software decoders for the compressed GPU formats work on caller-owned buffers and allocate
// nothing. They take no input length: the container reader must check that the input holds the
// bytes stated here.
namespace bolt {

// mode 0 = 4 bits per pixel (4 x 4 blocks), 1 = 2 bits per pixel (8 x 4 blocks). Writes
// width x height RGBA8888 words (bytes R, G, B, A in memory), rows top first. The block counts
// are width / block width and height / 4, each at least 2; input: 8 bytes per block. Block counts
// that are not powers of two cannot be addressed in twiddled order and are refused (nothing
// written). Returns width x height / 2, or 0 when refused.
int pvrtcDecompress(const uint8_t* compressedData, int width, int height, uint32_t* out, int mode);

// Index of block (x, y) in twiddled (Morton) order for a grid of xBlocks x yBlocks.
uint32_t pvrtcTwiddleIndex(uint32_t xBlocks, uint32_t yBlocks, uint32_t x, uint32_t y);

}  // namespace bolt
