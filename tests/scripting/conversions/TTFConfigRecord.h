#pragma once

// A record of the shape of the text library's bolt::TTFConfig, which the conversions take as a
// template parameter (the script host's tests do not link the text library).

#include <cstdint>
#include <string>

namespace bolt {
namespace conversion_test {

enum class GlyphCollection : int32_t { DYNAMIC = 0, NEHE = 1, ASCII = 2, CUSTOM = 3 };

struct TTFConfig {
    std::string fontFilePath;
    int32_t fontSize;
    GlyphCollection glyphs;
    const char* customGlyphs;
    bool distanceFieldEnabled;
    int32_t outlineSize;

    TTFConfig(const std::string& path = "", int32_t size = 12,
              GlyphCollection glyphCollection = GlyphCollection::DYNAMIC, const char* custom = nullptr,
              bool distanceField = false, int32_t outline = 0)
        : fontFilePath(path),
          fontSize(size),
          glyphs(glyphCollection),
          customGlyphs(custom),
          distanceFieldEnabled(distanceField),
          outlineSize(outline) {}
};

}  // namespace conversion_test
}  // namespace bolt
