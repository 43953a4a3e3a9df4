#pragma once

#include <cstdint>

// Software decoders for the compressed GPU formats work on caller-owned buffers and allocate
// nothing. They take no input length: the container reader must check that the input holds the
// bytes stated here.
namespace bolt {

// Values of the kind argument.
enum S3TCDecodeFlag { S3TC_DXT1 = 1, S3TC_DXT3 = 3, S3TC_DXT5 = 5 };

// Decodes (width / 4) x (height / 4) blocks of 8 bytes (DXT1) or 16 bytes (DXT3, DXT5) into
// RGBA8888 words (bytes R, G, B, A in memory), rows `width` pixels apart. Pixels of a partial
// block at the right or bottom edge keep their initial value. Another kind decodes nothing.
void s3tcDecode(const uint8_t* encodeData, uint32_t* decodeData, int pixelsWidth, int pixelsHeight, int kind);

// One block into a 4 x 4 area of `out` whose rows are `stride` pixels apart.
void s3tcDecodeBlock(const uint8_t* block, uint32_t* out, int stride, int kind);

}  // namespace bolt
