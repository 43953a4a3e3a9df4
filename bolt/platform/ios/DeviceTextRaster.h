#pragma once

#include <cstdint>

#include "bolt/platform/ios/DeviceTextLayout.h"

namespace bolt {
namespace device_text {

// A premultiplied RGBA8888 bitmap, rows from the top, that glyphs are drawn into.
struct Canvas {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
};

struct Paint {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;
};

// Where and how the lines go: a rectangle whose top-left corner is (left, top) in the canvas, the
// lines aligned within its width (1 left, 2 right, 3 centre).
struct Placement {
    int left = 0;
    int top = 0;
    int width = 0;
    int alignment = 1;
};

// Draws the lines' glyphs over what the canvas holds (source over). A positive outline width
// draws the glyphs' outlines that wide, centred on their edges, instead of filling them.
// The caller holds the font library's mutex.
void drawText(Canvas& canvas, const TextLayout& layout, const Placement& placement, const Paint& paint,
              float outlineWidth = 0.0f);

}  // namespace device_text
}  // namespace bolt
