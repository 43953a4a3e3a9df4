/*
 * Turns UTF-8 text into glyphs with pixel positions, without drawing anything. decodeUtf8 yields
 * code points, layoutText cuts them at line separators, and breakParagraph wraps each piece using
 * the advances that GlyphSource measures. One GlyphSource serves a whole layout, so its caches
 * carry over from paragraph to paragraph. The primary face must have its pixel size set
 * beforehand, because line metrics and advances are both read from it.
 */
#include "bolt/platform/ios/DeviceTextLayout.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "bolt/foundation/TextUtils.h"

namespace bolt {
namespace device_text {

namespace device_text_layout_detail {

bool isLineSeparator(char32_t c) {
    return c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029;
}

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000 || c == 0x00A0;
}

bool isIdeograph(char32_t c) {
    if (c > 0xFFFF) return c >= 0x20000 && c <= 0x3FFFF;  // the supplementary ideograph planes
    return TextUtils::isCJKUnicode(static_cast<char16_t>(c));
}

// A new line may start before character i of a paragraph.
bool canBreakBefore(const std::u32string& text, std::size_t i) {
    // Needs i to be at least 1; breakParagraph asks only for characters after the start of a line.
    const char32_t before = text[i - 1];
    const char32_t here = text[i];
    if (isSpace(here)) return false;  // spaces stay on the line they follow
    return isSpace(before) || before == U'-' || isIdeograph(before) || isIdeograph(here);
}

struct Shaped {
    FT_Face face = nullptr;
    FT_UInt index = 0;
    int advance = 0;
};

// Glyphs and hinted advances of one layout, each looked up once.
class GlyphSource {
public:
    GlyphSource(FT_Face primary, int pixelSize) : _primary(primary), _pixelSize(pixelSize) {}

    Shaped shape(char32_t c) {
        const auto found = _cache.find(c);
        if (found != _cache.end()) return found->second;
        Shaped shaped;
        shaped.face = _primary;
        shaped.index = FT_Get_Char_Index(_primary, c);
        // Index 0 is the face's missing glyph. When no fallback has the character either, the
        // index stays 0: the glyph keeps its advance in the line, but drawText leaves it out.
        if (shaped.index == 0 && !isSpace(c)) {
            FT_Face fallback = FontLibrary::instance().fallbackFaceFor(c);
            if (fallback && fallback != _primary && prepare(fallback)) {
                shaped.face = fallback;
                shaped.index = FT_Get_Char_Index(fallback, c);
            }
        }
        // A glyph that fails to load keeps advance 0. The load flags match those in drawText, so
        // the measured advances belong to the glyphs that are drawn.
        if (FT_Load_Glyph(shaped.face, shaped.index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
            // Rounds 26.6 fixed point to the nearest pixel: 600 (9.375 px) gives 632 >> 6 = 9, and
            // 608 (9.5 px) gives 10.
            shaped.advance = static_cast<int>((shaped.face->glyph->advance.x + 32) >> 6);
        }
        _cache[c] = shaped;
        return shaped;
    }

private:
    // Fallback faces are shared with other layouts, so each is sized for this one on first use.
    bool prepare(FT_Face face) {
        const auto found = _prepared.find(face);
        if (found != _prepared.end()) return found->second;
        const bool ok = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(_pixelSize)) == 0;
        // A failure is remembered too, so a face that cannot take the size is not tried again.
        _prepared[face] = ok;
        return ok;
    }

    FT_Face _primary;
    int _pixelSize;
    std::map<char32_t, Shaped> _cache;
    std::map<FT_Face, bool> _prepared;
};

void breakParagraph(const std::u32string& paragraph, GlyphSource& glyphs, int64_t maxWidth,
                    std::vector<TextLine>& lines) {
    std::vector<Shaped> shaped;
    shaped.reserve(paragraph.size());
    for (char32_t c : paragraph) shaped.push_back(glyphs.shape(c));

    if (paragraph.empty()) {
        // An empty paragraph still takes a line, so a blank line between two separators keeps its
        // height.
        lines.emplace_back();
        return;
    }
    std::size_t start = 0;
    while (start < paragraph.size()) {
        // Greedy: take characters while they fit; a space may hang past the edge.
        std::size_t end = paragraph.size();
        std::size_t lastBreak = 0;
        int64_t width = 0;
        // With "ab cd", 10 px a character and maxWidth 35, the space brings width to 30 and c
        // would make it 40. The line ends at the break before c, its width is 20 without the
        // space, and "cd" starts the next line.
        for (std::size_t i = start; i < paragraph.size(); ++i) {
            if (i > start && canBreakBefore(paragraph, i)) lastBreak = i;
            // The i > start test puts at least one character on each line; without it a maxWidth
            // narrower than a glyph would loop forever.
            if (i > start && !isSpace(paragraph[i]) && width + shaped[i].advance > maxWidth) {
                end = lastBreak > start ? lastBreak : i;
                break;
            }
            width += shaped[i].advance;
        }

        TextLine line;
        int pen = 0;
        int inkEnd = 0;
        for (std::size_t i = start; i < end; ++i) {
            line.glyphs.push_back({shaped[i].face, shaped[i].index, pen});
            pen += shaped[i].advance;
            if (!isSpace(paragraph[i])) inkEnd = pen;
        }
        // The spaces at a wrap do not widen the line; at the end of a paragraph they do.
        line.width = end < paragraph.size() ? inkEnd : pen;
        lines.push_back(std::move(line));
        start = end;
    }
}

}  // namespace device_text_layout_detail

int TextLayout::width() const {
    int widest = 0;
    for (const TextLine& line : lines) widest = std::max(widest, line.width);
    return widest;
}

bool decodeUtf8(const char* text, std::u32string& out) {
    // Cleared first, so malformed or null input leaves out empty. An empty string also leaves it
    // empty but counts as success.
    out.clear();
    if (!text) return false;
    const std::size_t length = std::strlen(text);
    if (length == 0) return true;
    // One unit per byte is always enough, since a code point takes at least one byte; the excess
    // is cut off after the conversion.
    std::u32string units(length, U'\0');
    const unsigned char* source = reinterpret_cast<const unsigned char*>(text);
    char32_t* target = &units[0];
    const TextUtils::ConversionResult result = TextUtils::convertUtf8ToUtf32(
        &source, source + length, &target, &units[0] + units.size(), TextUtils::STRICT_CONVERSION);
    if (result != TextUtils::CONVERSION_OK) return false;
    units.resize(static_cast<std::size_t>(target - &units[0]));
    out = std::move(units);
    return true;
}

TextLayout layoutText(const std::u32string& text, FT_Face primary, int pixelSize, int64_t maxWidth) {
    TextLayout layout;
    const FT_Size_Metrics& metrics = primary->size->metrics;
    // Both metrics round up to whole pixels, and the descender is negative below the baseline. An
    // ascender of 950 and a descender of -250 in 26.6 give 15 and 4, so a line height of 19.
    layout.ascender = static_cast<int>((metrics.ascender + 63) >> 6);
    layout.lineHeight = layout.ascender + static_cast<int>((-metrics.descender + 63) >> 6);
    if (text.empty()) return layout;

    device_text_layout_detail::GlyphSource glyphs(primary, pixelSize);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = start;
        while (end < text.size() && !device_text_layout_detail::isLineSeparator(text[end])) ++end;
        // A final separator ends the last line; it does not open another.
        if (end == text.size() && start == text.size() && start > 0) break;
        device_text_layout_detail::breakParagraph(text.substr(start, end - start), glyphs, maxWidth,
                                                  layout.lines);
        // A carriage return with a line feed after it is one separator; otherwise "a\r\nb" would
        // get a blank line in the middle.
        if (end < text.size() && text[end] == U'\r' && end + 1 < text.size() && text[end + 1] == U'\n') ++end;
        start = end + 1;
    }
    return layout;
}

}  // namespace device_text
}  // namespace bolt
