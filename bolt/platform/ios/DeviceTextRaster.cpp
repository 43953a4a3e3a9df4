/*
 * Draws a finished layout into the canvas. drawText places each line, loads each glyph's outline
 * again, strokes it if asked and renders it to a coverage bitmap, which blitGlyph clips to the
 * canvas and blendPixel mixes in. The faces must therefore still have the pixel size the layout
 * was made at. A glyph that cannot be loaded or rendered is skipped and the rest are still drawn.
 */
#include "bolt/platform/ios/DeviceTextRaster.h"

#include FT_GLYPH_H
#include FT_STROKER_H

#include <cmath>

namespace bolt {
namespace device_text {

namespace device_text_raster_detail {

// Coverage (0-255) of one pixel in the paint's colour, laid over a premultiplied pixel.
inline void blendPixel(unsigned char* pixel, unsigned coverage, const Paint& paint) {
    const unsigned alpha = (coverage * paint.alpha + 127) / 255;
    if (alpha == 0) return;
    const unsigned keep = 255 - alpha;
    // The paint's colour is not premultiplied, so it is multiplied by alpha here. Red 255 at alpha
    // 64 over a stored 100 gives (16320 + 19100 + 127) / 255 = 139; the 127 rounds to nearest.
    pixel[0] = static_cast<unsigned char>((paint.red * alpha + pixel[0] * keep + 127) / 255);
    pixel[1] = static_cast<unsigned char>((paint.green * alpha + pixel[1] * keep + 127) / 255);
    pixel[2] = static_cast<unsigned char>((paint.blue * alpha + pixel[2] * keep + 127) / 255);
    pixel[3] = static_cast<unsigned char>((255 * alpha + pixel[3] * keep + 127) / 255);
}

void blitGlyph(Canvas& canvas, const FT_Bitmap& bitmap, int left, int top, const Paint& paint) {
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int y = top + static_cast<int>(row);
        if (y < 0 || y >= canvas.height) continue;
        // Rows are pitch bytes apart, which can differ from the bitmap's width.
        const unsigned char* source = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        for (unsigned column = 0; column < bitmap.width; ++column) {
            const int x = left + static_cast<int>(column);
            if (x < 0 || x >= canvas.width) continue;
            unsigned coverage;
            if (mono) {
                // Eight pixels share a byte, the leftmost in the highest bit: column 10 is byte 1,
                // mask 0x20.
                coverage = (source[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
            } else {
                coverage = source[column];
                if (bitmap.num_grays != 256 && bitmap.num_grays > 1) {
                    // Stretches fewer grey levels to 0-255: with 5 levels, level 2 becomes 2 * 255
                    // / 4 = 127.
                    coverage = coverage * 255 / (bitmap.num_grays - 1);
                }
            }
            if (coverage == 0) continue;
            unsigned char* pixel = canvas.pixels + (static_cast<long>(y) * canvas.width + x) * 4;
            blendPixel(pixel, coverage, paint);
        }
    }
}

class Stroker {
public:
    // get() returns null both when no stroke is wanted and when FreeType cannot make a stroker;
    // drawText tells the two apart by its own outline flag.
    Stroker(FT_Library library, float width) {
        if (width <= 0.0f || FT_Stroker_New(library, &_stroker) != 0) {
            _stroker = nullptr;
            return;
        }
        // Half of 64 units a pixel is 32, so a 3 px outline gets radius 96, or 1.5 px.
        const FT_Fixed radius = static_cast<FT_Fixed>(std::lround(width * 32.0f));  // half the width, 26.6
        FT_Stroker_Set(_stroker, radius, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    }
    ~Stroker() {
        if (_stroker) FT_Stroker_Done(_stroker);
    }
    // A copy would free the same FreeType stroker twice.
    Stroker(const Stroker&) = delete;
    Stroker& operator=(const Stroker&) = delete;
    FT_Stroker get() const { return _stroker; }

private:
    FT_Stroker _stroker = nullptr;
};

}  // namespace device_text_raster_detail

void drawText(Canvas& canvas, const TextLayout& layout, const Placement& placement, const Paint& paint,
              float outlineWidth) {
    const bool outline = outlineWidth > 0.0f;
    device_text_raster_detail::Stroker stroker(FontLibrary::instance().library(),
                                               outline ? outlineWidth : 0.0f);
    if (outline && !stroker.get()) return;

    for (std::size_t lineIndex = 0; lineIndex < layout.lines.size(); ++lineIndex) {
        const TextLine& line = layout.lines[lineIndex];
        const int lineTop = placement.top + static_cast<int>(lineIndex) * layout.lineHeight;
        if (lineTop >= canvas.height) break;
        int lineLeft = placement.left;
        if (placement.alignment == 2) {
            lineLeft += placement.width - line.width;
        } else if (placement.alignment == 3) {
            // A 150 px line in a 200 px placement moves right by 25. A line wider than the
            // placement gets a negative shift and sticks out on both sides.
            lineLeft += (placement.width - line.width) / 2;
        }
        const int baseline = lineTop + layout.ascender;

        for (const PlacedGlyph& placed : line.glyphs) {
            if (!placed.face || placed.index == 0) continue;
            if (FT_Load_Glyph(placed.face, placed.index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) continue;
            if (placed.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
            FT_Glyph glyph = nullptr;
            // Takes a copy out of the face's glyph slot, which the next load overwrites; the copy
            // is freed at the end of the loop body.
            if (FT_Get_Glyph(placed.face->glyph, &glyph) != 0) continue;
            bool ok = true;
            // The last argument 1 replaces the glyph and frees the old one on success. On failure
            // the pointer keeps the old glyph, so the single FT_Done_Glyph below fits either way.
            if (outline) ok = FT_Glyph_Stroke(&glyph, stroker.get(), 1) == 0;
            if (ok) ok = FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0;
            if (ok) {
                const FT_BitmapGlyph rendered = reinterpret_cast<FT_BitmapGlyph>(glyph);
                // The bitmap's left counts rightwards from the pen and its top counts upwards from
                // the baseline, while canvas rows go down, hence the subtraction.
                device_text_raster_detail::blitGlyph(canvas, rendered->bitmap,
                                                     lineLeft + placed.x + rendered->left,
                                                     baseline - rendered->top, paint);
            }
            FT_Done_Glyph(glyph);
        }
    }
}

}  // namespace device_text
}  // namespace bolt
