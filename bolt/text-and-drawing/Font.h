#pragma once

#include <memory>
#include <string>

#include "bolt/foundation/Ref.h"
#include "bolt/text-and-drawing/TTFConfig.h"

namespace bolt {

class FontAtlas;

// The abstract font behind every font kind (outline font files, bitmap fonts, character maps). A
// font knows which characters to prepare in advance, answers kerning and height queries and builds
// the one atlas that labels draw from.
class Font : public Ref {
public:
    // The fixed texts of the NEHE and ASCII collections, UTF-8.
    static const char* const kGlyphNEHE;
    static const char* const kGlyphASCII;

    // A new atlas for this font (reference count 1), or null when it cannot be made.
    virtual FontAtlas* buildFontAtlas() = 0;
    // One kerning value (pixels) per UTF-16 unit of the text, the first always 0; null when the font
    // has no kerning to give or the text is empty. outNumLetters is the text's length when set.
    virtual std::unique_ptr<int[]> getKerningsForText(const std::u16string& text,
                                                      int& outNumLetters) const = 0;
    // The custom text when one is kept, else the NEHE or ASCII text, else null.
    virtual const char* getGlyphCollectionText() const;
    virtual int getMaxHeight() const { return 0; }

    // The previous custom text goes. NEHE and ASCII keep none; DYNAMIC and CUSTOM keep a copy of the
    // text when one is given.
    void setGlyphCollection(GlyphCollection glyphs, const char* customGlyphs = nullptr);
    GlyphCollection getGlyphCollection() const { return _usedGlyphs; }

protected:
    Font() = default;
    ~Font() override;

    GlyphCollection _usedGlyphs = GlyphCollection::ASCII;
    std::unique_ptr<char[]> _customGlyphs;
};

}  // namespace bolt
