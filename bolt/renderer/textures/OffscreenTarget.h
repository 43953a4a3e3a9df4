#pragma once

#include <cstdint>

namespace bolt {
namespace offscreen_target {

// The most bytes one off-screen picture (a render texture, a grid's picture) may take: 8192 x 8192
// RGBA. The GL keeps its own copy, a depth-stencil buffer may come with it and a read-back copies
// it twice more, so on a GLES2 device a larger one only ends the process.
constexpr uint64_t kMaxBytes = uint64_t(256) << 20;

// Whether a picture of wide x high pixels can be made: each side no more than the GL's largest
// texture (once the GPU was probed) and its RGBA bytes no more than kMaxBytes. When not, says why
// in a log line that begins with `who`.
bool fits(uint64_t wide, uint64_t high, const char* who);

// Clears the colour of the bound frame buffer to transparent black over the whole attachment: a
// new picture is cleared by the GL instead of from a zero-filled copy of its size. The scissor test,
// colour mask and clear colour are as they were afterwards. An incomplete frame buffer is left alone.
void clearToTransparent();

}  // namespace offscreen_target
}  // namespace bolt
