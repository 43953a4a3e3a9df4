#pragma once

#include <cstdint>

#include "bolt/foundation/image/PixelFormat.h"
#include "bolt/foundation/math/Geometry.h"

namespace bolt {

class Texture2D;

namespace offscreen_target {

// The most bytes one off-screen picture (a render texture, a grid's picture) may take: 8192 x 8192
// RGBA. The GL keeps its own copy, a depth-stencil buffer may come with it and a read-back copies
// it twice more, so on a GLES2 device a larger one only ends the process.
constexpr uint64_t kMaxBytes = uint64_t(256) << 20;

// The most bytes the pictures alive may take together. Their sizes come from a script's numbers
// times the content scale squared, and nothing else bounds how many a script keeps (transitions,
// grids, textures taken from render textures). A grid's picture is the window rounded up to powers
// of two: 4096 x 2048 RGBA, 32 MiB, on a 3x phone or a 2x 12.9-inch tablet, the largest windows the
// game runs in. Room for 48 of those (1.5 GiB) lets a card game flip a table's worth of cards at
// once; a fixed sum rather than one scaled by the window keeps a script that asks for a huge window
// from scaling its own limit.
constexpr uint64_t kWindowPictureBytes = uint64_t(4096) * 2048 * 4;
constexpr uint64_t kMaxTotalBytes = 48 * kWindowPictureBytes;

// Whether a picture of wide x high pixels can be made: each side no more than the GL's largest
// texture (once the GPU was probed) and its RGBA bytes no more than kMaxBytes. When not, says why
// in a warning that begins with `who`.
bool fits(uint64_t wide, uint64_t high, const char* who);

// Takes bytes from what the pictures alive may still take: false, with a warning that begins with
// `who`, when they would pass kMaxTotalBytes. What is taken is given back with giveBack.
bool take(uint64_t bytes, const char* who);
void giveBack(uint64_t bytes);
// What the pictures alive take now.
uint64_t bytesTaken();

// A texture of wide x high pixels for a picture, whose RGBA bytes are taken until the texture goes.
// It gets no pixels of ours: clear it through a frame buffer. Null, with a log line that begins
// with `who`, when the picture does not fit or the pictures alive leave no room. The caller owns
// the one reference.
Texture2D* makeTexture(uint64_t wide, uint64_t high, PixelFormat format, const Size& contentSize,
                       const char* who);

// Clears the colour of the bound frame buffer to transparent black over the whole attachment: a
// new picture is cleared by the GL instead of from a zero-filled copy of its size. The scissor test,
// colour mask and clear colour are as they were afterwards. An incomplete frame buffer is left alone.
void clearToTransparent();

}  // namespace offscreen_target
}  // namespace bolt
