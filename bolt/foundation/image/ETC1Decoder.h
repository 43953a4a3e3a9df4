#pragma once

#include <cstddef>
#include <cstdint>

// Software decoders for the compressed GPU formats work on caller-owned buffers and allocate
// nothing. They take no input length: the container reader must check that the input holds the
// bytes stated here.
namespace bolt {

constexpr size_t kPkmHeaderSize = 16;

// Decodes ETC1 into RGB888 (pixelSize 3) or little-endian RGB565 (pixelSize 2) rows `stride`
// bytes apart; only the width x height visible pixels are written. Input: one 8-byte block per
// 4 x 4 pixels of the size rounded up to multiples of 4. Returns 0, or -1 (nothing written) for
// another pixel size.
int etc1DecodeImage(const uint8_t* in, uint8_t* out, uint32_t width, uint32_t height, uint32_t pixelSize,
                    uint32_t stride);
// One 8-byte block into 4 x 4 RGB888 pixels (48 bytes, rows of 12).
void etc1DecodeBlock(const uint8_t* block, uint8_t* out);
// The 8 pixels of one half of a block into the 48-byte block: the left (or, flipped, top) half
// when `second` is false, else the other one.
void etc1DecodeSubblock(uint8_t* out, int r, int g, int b, const int* table, uint32_t low, bool second,
                        bool flipped);

// `header` must hold kPkmHeaderSize bytes.
bool pkmIsValid(const uint8_t* header);
uint16_t pkmGetWidth(const uint8_t* header);
uint16_t pkmGetHeight(const uint8_t* header);

}  // namespace bolt
