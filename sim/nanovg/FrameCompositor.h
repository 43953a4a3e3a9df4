#pragma once

#include <cstdint>
#include <vector>

namespace sim {
namespace nanovg_detail {

// Draws a part of a premultiplied image over the whole GL viewport: the image stands for the
// viewport, row 0 at its top. Owns one program and one texture of the current GL context.
class FrameCompositor {
public:
    // False when the program cannot be built (or there is no current context).
    bool init();

    // `pixels` holds imageWidth × imageHeight pixels of Cairo's ARGB32 (premultiplied, native
    // endian), `stride` bytes a row; draws the rectangle (x, y, w, h) of it, in image pixels.
    void draw(const unsigned char* pixels, int stride, int imageWidth, int imageHeight, int x, int y,
              int w, int h);

private:
    unsigned _program = 0;
    unsigned _texture = 0;
    int _samplerLocation = -1;
    std::vector<uint8_t> _upload;
};

}  // namespace nanovg_detail
}  // namespace sim
