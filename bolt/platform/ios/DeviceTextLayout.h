#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bolt/platform/ios/DeviceFonts.h"

namespace bolt {
namespace device_text {

struct PlacedGlyph {
    FT_Face face = nullptr;
    FT_UInt index = 0;
    int x = 0;  // pen position from the start of the line, pixels
};

struct TextLine {
    std::vector<PlacedGlyph> glyphs;
    int width = 0;  // pixels, without the spaces a wrap left at its end
};

// Text broken into lines of one font at one pixel size, lines one line height apart.
struct TextLayout {
    std::vector<TextLine> lines;
    int lineHeight = 0;
    int ascender = 0;  // baseline below the top of a line

    int width() const;
    int height() const { return static_cast<int>(lines.size()) * lineHeight; }
};

// Strict UTF-8 to code points; false for malformed text.
bool decodeUtf8(const char* text, std::u32string& out);

// Lays the text out in the primary face (already sized), taking characters it lacks from fallback
// faces. Lines break at line separators and, when wider than maxWidth, by words: after spaces and
// hyphens and around ideographs; a word wider than a line breaks between characters. The caller
// holds the font library's mutex.
TextLayout layoutText(const std::u32string& text, FT_Face primary, int pixelSize, int64_t maxWidth);

}  // namespace device_text
}  // namespace bolt
