// Font files arrive with updates and labels render them through FreeType. Any bytes opened as a
// font are rendered plain, as distance fields and outlined: every glyph that comes back must hold
// the texels it says, and copying one that fits a page into an atlas page, at its corner or at its
// far edge, writes nothing outside the page.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bolt/text-and-drawing/FontFreeType.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using bolt::FontFreeType;

constexpr int kPage = 512;

void renderAll(FontFreeType* font, int texelBytes, const std::u16string& text) {
    // Exact-size heap blocks, so that a write past the page is seen; made once, as they are large.
    static std::vector<unsigned char> pages[2] = {std::vector<unsigned char>(kPage * kPage),
                                                  std::vector<unsigned char>(kPage * kPage * 2)};
    std::vector<unsigned char>& page = pages[texelBytes - 1];
    int letters = 0;
    (void)font->getKerningsForText(u"AVo x", letters);
    for (char16_t code : text) {
        int width = 0, height = 0, advance = 0;
        bolt::Rect box;
        const unsigned char* glyph = font->renderGlyph(code, width, height, box, advance);
        if (glyph == nullptr) continue;
        if (width < 0 || height < 0) std::abort();
        volatile unsigned char sink = 0;
        const size_t texels = static_cast<size_t>(width) * height * texelBytes;
        if (texels > 0) sink = static_cast<unsigned char>(sink + glyph[0] + glyph[texels - 1]);
        // The atlas places only glyphs that fit a page; larger ones are letters the font cannot show.
        const int spread = font->isDistanceFieldEnabled() ? 2 * FontFreeType::DistanceMapSpread : 0;
        if (width + spread > kPage || height + spread > kPage) continue;
        // A distance field is built for every copy, so it is copied once, where it is cut.
        if (!font->isDistanceFieldEnabled()) font->copyGlyphToPage(page.data(), 0, 0, glyph, width, height);
        font->copyGlyphToPage(page.data(), kPage - 3, kPage - 3, glyph, width, height);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = bolt::fuzz::writeScratchFile("font.ttf", data, size);
    const struct {
        bool distanceField;
        int outline;
    } kinds[] = {{false, 0}, {true, 0}, {false, 2}};
    for (const auto& kind : kinds) {
        FontFreeType* font = FontFreeType::create(path, 16, bolt::GlyphCollection::DYNAMIC, nullptr,
                                                  kind.distanceField, kind.outline);
        if (font == nullptr) continue;
        // Distance fields are slow to build under the sanitizer: two letters show the way.
        renderAll(font, kind.outline > 0 ? 2 : 1, kind.distanceField ? u"Ao" : u"Ao x~\u00e9\u4e2d");
        font->release();
    }
    if (FontFreeType::getFontDataUseCount(path) != 0) std::abort();
    return 0;
}
