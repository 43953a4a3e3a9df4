#pragma once

#include <cstdint>
#include <string>

namespace bolt {

// The set of characters a font prepares in advance.
enum class GlyphCollection : int32_t {
    DYNAMIC = 0,  // nothing in advance
    NEHE = 1,
    ASCII = 2,
    CUSTOM = 3,  // the text given as custom glyphs
};

// An outline font file at a size, as labels ask for it (the field names are the keys of its script
// table).
struct TTFConfig {
    std::string fontFilePath;
    int32_t fontSize;
    GlyphCollection glyphs;
    const char* customGlyphs;  // not owned; may be null
    bool distanceFieldEnabled;
    int32_t outlineSize;

    TTFConfig(const std::string& filePath = "", int32_t size = 12,
              GlyphCollection glyphCollection = GlyphCollection::DYNAMIC,
              const char* customGlyphCollection = nullptr, bool useDistanceField = false, int32_t outline = 0)
        : fontFilePath(filePath),
          fontSize(size),
          glyphs(glyphCollection),
          customGlyphs(customGlyphCollection),
          distanceFieldEnabled(outline > 0 ? false : useDistanceField),
          outlineSize(outline) {}
};

}  // namespace bolt
