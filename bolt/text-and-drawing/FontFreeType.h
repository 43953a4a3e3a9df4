#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "bolt/foundation/math/Geometry.h"
#include "bolt/text-and-drawing/Font.h"

// FreeType's handles, kept opaque so that only this library's sources see FreeType's headers.
struct FT_FaceRec_;
struct FT_StrokerRec_;

namespace bolt {

// An outline font file (anything FreeType reads) at one size. Glyphs come out as 8-bit coverage,
// as signed distance fields with a 3-texel margin (one atlas then serves every label size), or
// with an outline as two bytes per texel (stroked outline coverage, glyph coverage). The bytes of
// a font file are read once and shared by every font of that file. Main thread only.
class FontFreeType : public Font {
public:
    static constexpr int DistanceMapSpread = 3;  // texels on every side of a distance-field glyph

    // A font with one reference (not autoreleased), which buildFontAtlas hands to the atlas; null
    // when the file cannot be read or opened, has no Unicode map, or the size in pixels (size x
    // content scale factor) is under 1 or over 4096. Outlines are capped at 4096 pixels.
    static FontFreeType* create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false, int outline = 0);
    // Shuts the FreeType library down; the next font starts it again.
    static void releaseLibrary();
    static bool isLibraryInitialized();
    // How many open fonts share the cached bytes of the file (0 when none are cached).
    static unsigned int getFontDataUseCount(const std::string& fontName);

    // The atlas, with the glyph collection's letters already rendered; this font's own reference
    // goes to the atlas.
    FontAtlas* buildFontAtlas() override;
    std::unique_ptr<int[]> getKerningsForText(const std::u16string& text, int& outNumLetters) const override;
    int getMaxHeight() const override;
    virtual int getAscender() const;

    // The x part of the kerning between two characters, whole pixels; 0 when either has no glyph.
    int getPairKerning(unsigned short firstChar, unsigned short secondChar) const;

    // Renders one character. Returns the bitmap (outWidth x outHeight texels, one byte each, or two
    // with an outline) or null for an empty or missing glyph; outRect is the glyph's box relative to
    // the pen and the baseline (y up is negative), all in whole pixels. The bytes stay valid until
    // the next glyph is rendered; the caller never frees them.
    unsigned char* renderGlyph(unsigned short charCode, int& outWidth, int& outHeight, Rect& outRect,
                               int& xAdvance);
    // The stroked outline's coverage into `coverage`, one byte per texel, outBox.size texels (0 x 0
    // for an empty glyph such as a space). False when the glyph cannot be stroked.
    bool renderOutlineGlyph(unsigned short charCode, Rect& outBox, std::vector<unsigned char>& coverage);
    // Writes a glyph returned by renderGlyph (width x height) into a 512 x 512 page at texel (x, y):
    // a distance-field font writes its field of (width + 6) x (height + 6). Nothing is written
    // outside the page.
    void copyGlyphToPage(unsigned char* pageData, int x, int y, const unsigned char* glyph, int width,
                         int height) const;
    // The signed distance field of a coverage bitmap: (width + 6) x (height + 6) bytes, 128 on the
    // edge, 16 per texel of distance (higher inside).
    static std::vector<unsigned char> buildDistanceField(const unsigned char* coverage, int width,
                                                         int height);

    const std::string& getFontName() const { return _fontName; }
    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    // Pixels (the requested outline x content scale factor).
    float getOutlineSize() const { return _outlineSize; }

protected:
    FontFreeType(bool distanceFieldEnabled, int outline);
    ~FontFreeType() override;
    bool openFontFile(const std::string& fontName, int fontSize);

private:
    FT_FaceRec_* _fontRef = nullptr;
    FT_StrokerRec_* _stroker = nullptr;
    std::string _fontName;
    bool _distanceFieldEnabled = false;
    float _outlineSize = 0.0f;
    // Whether this font holds a count on the cached bytes of _fontName.
    bool _holdsFontData = false;
    // The last glyph rendered, one byte per texel (or two with an outline), rows packed.
    std::vector<unsigned char> _glyphImage;
};

}  // namespace bolt
