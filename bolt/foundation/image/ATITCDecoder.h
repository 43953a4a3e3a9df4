#pragma once

#include <cstdint>

// Software decoders for the compressed GPU formats work on caller-owned buffers and allocate
// nothing. They take no input length: the container reader must check that the input holds the
// bytes stated here.
namespace bolt {

// Values of the kind argument.
enum ATITCDecodeFlag { ATC_RGB = 1, ATC_EXPLICIT_ALPHA = 3, ATC_INTERPOLATED_ALPHA = 5 };

// Decodes (width / 4) x (height / 4) blocks of 8 bytes (RGB) or 16 bytes (the alpha kinds) into
// RGBA8888 words (bytes R, G, B, A in memory), rows `width` pixels apart. Pixels of a partial
// block at the right or bottom edge keep their initial value. Another kind decodes nothing.
void atitcDecode(const uint8_t* encodeData, uint32_t* decodeData, int pixelsWidth, int pixelsHeight,
                 int kind);

// One block into a 4 x 4 area of `out` whose rows are `stride` pixels apart.
void atitcDecodeBlock(const uint8_t* block, uint32_t* out, int stride, int kind);

}  // namespace bolt
