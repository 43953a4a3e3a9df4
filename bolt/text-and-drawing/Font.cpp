/*
 * Keeps the choice of characters a font should prepare in advance and turns it into UTF-8 text.
 * The setter records the collection and, for two kinds, a private copy of the caller's text; the
 * getter prefers that copy and otherwise maps the collection to one of the fixed strings.
 */
#include "bolt/text-and-drawing/Font.h"

#include <cstring>

namespace bolt {

// "!" to "~" and a space.
const char* const Font::kGlyphNEHE =
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuv"
    "wxyz{|}~ ";
// The double quote before "!", then "#" to "~", U+00A1 to U+00FE and a space.
const char* const Font::kGlyphASCII =
    "\"!#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuv"
    "wxyz{|}~\302\241\302\242\302\243\302\244\302\245\302\246\302\247\302\250\302\251\302\252"
    "\302\253\302\254\302\255\302\256\302\257\302\260\302\261\302\262\302\263\302\264\302\265"
    "\302\266\302\267\302\270\302\271\302\272\302\273\302\274\302\275\302\276\302\277\303\200"
    "\303\201\303\202\303\203\303\204\303\205\303\206\303\207\303\210\303\211\303\212\303\213"
    "\303\214\303\215\303\216\303\217\303\220\303\221\303\222\303\223\303\224\303\225\303\226"
    "\303\227\303\230\303\231\303\232\303\233\303\234\303\235\303\236\303\237\303\240\303\241"
    "\303\242\303\243\303\244\303\245\303\246\303\247\303\250\303\251\303\252\303\253\303\254"
    "\303\255\303\256\303\257\303\260\303\261\303\262\303\263\303\264\303\265\303\266\303\267"
    "\303\270\303\271\303\272\303\273\303\274\303\275\303\276 ";

Font::~Font() = default;

const char* Font::getGlyphCollectionText() const {
    if (_customGlyphs) return _customGlyphs.get();
    switch (_usedGlyphs) {
        case GlyphCollection::NEHE:
            return kGlyphNEHE;
        case GlyphCollection::ASCII:
            return kGlyphASCII;
        default:
            // DYNAMIC and CUSTOM come here when no text was kept, so callers must be ready for
            // null.
            return nullptr;
    }
}

void Font::setGlyphCollection(GlyphCollection glyphs, const char* customGlyphs) {
    // The old copy is freed before customGlyphs is read, so the argument must not point into this
    // font's own text.
    _customGlyphs.reset();
    if ((glyphs == GlyphCollection::DYNAMIC || glyphs == GlyphCollection::CUSTOM) && customGlyphs) {
        // Length in bytes, not characters: "abc" gives 3 and a buffer of 5, the last two bytes
        // zero.
        const size_t length = std::strlen(customGlyphs);
        // Two terminating zeros, so the text also reads as an empty UTF-16 tail.
        _customGlyphs.reset(new char[length + 2]);
        std::memcpy(_customGlyphs.get(), customGlyphs, length);
        _customGlyphs[length] = 0;
        _customGlyphs[length + 1] = 0;
    }
    _usedGlyphs = glyphs;
}

}  // namespace bolt
