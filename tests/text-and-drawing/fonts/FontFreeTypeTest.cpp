#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/Log.h"
#include "tests/text-and-drawing/fonts/FontTestSupport.h"
#include "tests/text-and-drawing/fonts/TinyTrueTypeFont.h"

namespace bolt {
namespace {

using font_test::FontTest;
using font_test::kMono;
using font_test::kSans;

class FontFreeTypeTest : public FontTest {};

// Fonts of the tests, released at the end of each.
struct FontHolder {
    FontFreeType* font = nullptr;
    explicit FontHolder(FontFreeType* made) : font(made) {}
    ~FontHolder() {
        if (font) font->release();
    }
    FontFreeType* operator->() const { return font; }
};

TEST_F(FontFreeTypeTest, UnusableFilesAndSizesGiveNoFont) {
    const std::vector<unsigned char> sans = readFile(kSans);
    ASSERT_GT(sans.size(), 10000u);
    const std::string truncated =
        writeFile("truncated.ttf", std::vector<unsigned char>(sans.begin(), sans.begin() + 2000));
    const std::string empty = writeFile("empty.ttf", {});
    const std::string text = writeFile("text.ttf", std::vector<unsigned char>(100, 'x'));
    const std::string png =
        writeFile("picture.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13});
    const std::string sized = writeFile("sized.ttf", sans);  // a name of this test's own: warnings go once
    struct Case {
        std::string file;
        int size;
        std::string warning;  // how the one warning line starts
    };
    const std::string usable = "\": font size ";
    const Case cases[] = {
        {"/nonexistent/font.ttf", 20, "warning: FileUtils: cannot find \"/nonexistent/font.ttf\""},
        {empty, 20, "warning: Label: cannot use \"" + empty + "\": the file is empty\n"},
        {text, 20, "warning: Label: cannot use \"" + text + "\": it is not a font"},
        {png, 20,
         "warning: Label: cannot use \"" + png +
             "\": it is not a font (a TrueType or OpenType file is needed)\n"},
        {truncated, 20, "warning: Label: cannot use \"" + truncated + "\": "},
        {sized, 0, "warning: Label: cannot use \"" + sized + usable + "0 is not one a label can draw at"},
        {sized, -5, "warning: Label: cannot use \"" + sized + usable + "-5 is not"},
        {sized, 5000, "warning: Label: cannot use \"" + sized + usable + "5000 is not"},
        {sized, 2000000000, "warning: Label: cannot use \"" + sized + usable + "2000000000 is not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " at " + std::to_string(c.size));
        LogCapture log;
        EXPECT_EQ(FontFreeType::create(c.file, c.size, GlyphCollection::DYNAMIC, nullptr), nullptr);
        // The failed font took its count on the file's bytes back.
        EXPECT_EQ(FontFreeType::getFontDataUseCount(c.file), 0u);
        EXPECT_EQ(log.text().rfind(c.warning, 0), 0u) << log.text();
        EXPECT_EQ(log.text().find('\n'), log.text().size() - 1) << log.text();
    }
    // Labels are made in numbers with one font: its mistake is told once.
    LogCapture log;
    EXPECT_EQ(FontFreeType::create(png, 20, GlyphCollection::DYNAMIC, nullptr), nullptr);
    EXPECT_EQ(log.text(), "");
}

TEST_F(FontFreeTypeTest, FontsOfOneFileShareItsBytes) {
    ASSERT_EQ(FontFreeType::getFontDataUseCount(kMono), 0u);
    FontFreeType* small = FontFreeType::create(kMono, 12, GlyphCollection::DYNAMIC, nullptr);
    FontFreeType* large = FontFreeType::create(kMono, 40, GlyphCollection::DYNAMIC, nullptr, true);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(small->getFontName(), kMono);
    EXPECT_EQ(FontFreeType::getFontDataUseCount(kMono), 2u);
    EXPECT_LT(small->getMaxHeight(), large->getMaxHeight());
    small->release();
    EXPECT_EQ(FontFreeType::getFontDataUseCount(kMono), 1u);
    // The remaining face still reads the shared bytes.
    int w = 0, h = 0, advance = 0;
    Rect rect;
    EXPECT_NE(large->renderGlyph(u'M', w, h, rect, advance), nullptr);
    large->release();
    EXPECT_EQ(FontFreeType::getFontDataUseCount(kMono), 0u);
}

TEST_F(FontFreeTypeTest, Kernings) {
    FontHolder sans(FontFreeType::create(kSans, 24, GlyphCollection::DYNAMIC, nullptr));
    FontHolder mono(FontFreeType::create(kMono, 24, GlyphCollection::DYNAMIC, nullptr));
    ASSERT_NE(sans.font, nullptr);
    ASSERT_NE(mono.font, nullptr);

    int count = -1;
    EXPECT_EQ(sans->getKerningsForText(u"", count), nullptr);
    EXPECT_EQ(count, 0);
    auto one = sans->getKerningsForText(u"A", count);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(one[0], 0);

    const int pair = sans->getPairKerning(u'A', u'V');
    EXPECT_LT(pair, 0);  // DejaVu Sans pulls A and V together
    auto av = sans->getKerningsForText(u"xAV", count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(av[0], 0);
    EXPECT_EQ(av[2], pair);
    EXPECT_EQ(sans->getPairKerning(u'A', u'\xFFFF'), 0);  // no glyph

    auto monoKernings = mono->getKerningsForText(u"AVAV", count);
    ASSERT_NE(monoKernings, nullptr);
    EXPECT_EQ(count, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(monoKernings[i], 0);
}

TEST_F(FontFreeTypeTest, GlyphMetricsAndBitmaps) {
    FontHolder font(FontFreeType::create(kSans, 30, GlyphCollection::DYNAMIC, nullptr));
    ASSERT_NE(font.font, nullptr);
    EXPECT_GT(font->getAscender(), 0);
    EXPECT_GT(font->getMaxHeight(), font->getAscender());

    int w = 0, h = 0, advance = 0;
    Rect rect;
    const unsigned char* bits = font->renderGlyph(u'H', w, h, rect, advance);
    ASSERT_NE(bits, nullptr);
    EXPECT_GT(w, 10);
    EXPECT_GT(h, 15);
    EXPECT_NEAR(rect.size.width, w, 1.0f);
    EXPECT_NEAR(rect.size.height, h, 1.0f);
    EXPECT_LT(rect.origin.y, 0.0f);  // above the baseline
    EXPECT_GT(advance, w);
    // The bars of an H: the first column is ink top to bottom, the middle of the top row is not.
    EXPECT_GT(bits[(h / 2) * w + 1], 200);
    EXPECT_LT(bits[w / 2], 50);

    rect = Rect(1, 1, 5, 5);
    EXPECT_EQ(font->renderGlyph(u' ', w, h, rect, advance), nullptr);
    EXPECT_GT(advance, 0);
    // A character the font lacks: no box, no advance.
    EXPECT_EQ(font->renderGlyph(u'\xE000', w, h, rect, advance), nullptr);
    EXPECT_EQ(advance, 0);
    EXPECT_EQ(rect.size.width, 0.0f);
}

TEST_F(FontFreeTypeTest, ContentScaleFactorScalesSizesAndOutlines) {
    FontHolder plain(FontFreeType::create(kSans, 20, GlyphCollection::DYNAMIC, nullptr));
    director->setContentScaleFactor(2.0f);
    FontHolder doubled(FontFreeType::create(kSans, 20, GlyphCollection::DYNAMIC, nullptr));
    FontHolder outlined(FontFreeType::create(kSans, 20, GlyphCollection::DYNAMIC, nullptr, false, 1));
    ASSERT_NE(plain.font, nullptr);
    ASSERT_NE(doubled.font, nullptr);
    ASSERT_NE(outlined.font, nullptr);
    EXPECT_EQ(outlined->getOutlineSize(), 2.0f);

    int w = 0, h = 0, advance1 = 0, advance2 = 0, advance3 = 0;
    Rect rect;
    ASSERT_NE(plain->renderGlyph(u'E', w, h, rect, advance1), nullptr);
    const int plainHeight = h;
    ASSERT_NE(doubled->renderGlyph(u'E', w, h, rect, advance2), nullptr);
    EXPECT_NEAR(h, 2 * plainHeight, 2);
    EXPECT_NEAR(advance2, 2 * advance1, 1);
    ASSERT_NE(outlined->renderGlyph(u'E', w, h, rect, advance3), nullptr);
    EXPECT_EQ(advance3, advance2 + 4);
    // A space with an outline: an empty two-channel image and the widened advance.
    int spaceAdvance = 0;
    ASSERT_EQ(doubled->renderGlyph(u' ', w, h, rect, spaceAdvance), nullptr);
    ASSERT_NE(outlined->renderGlyph(u' ', w, h, rect, advance3), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(advance3, spaceAdvance + 4);
}

// Outline sizes come from scripts: an absurd one is capped, never an overflow.
TEST_F(FontFreeTypeTest, HugeOutlinesAreCapped) {
    FontHolder font(FontFreeType::create(kSans, 20, GlyphCollection::DYNAMIC, nullptr, false, 2000000000));
    ASSERT_NE(font.font, nullptr);
    EXPECT_LE(font->getOutlineSize(), 4096.0f);
    FontAtlas* atlas = font->buildFontAtlas();
    font.font = nullptr;  // the atlas holds it now
    ASSERT_NE(atlas, nullptr);
    EXPECT_TRUE(atlas->prepareLetters(u"A "));
    FontLetterDefinition a;
    ASSERT_TRUE(atlas->findLetterDefinition(u'A', a));
    EXPECT_FALSE(a.validDefinition);  // nothing that size fits a page
    atlas->release();
}

// A font file may draw a glyph far larger than its size (here at 16 units per em, so that a unit
// is a pixel): up to the largest font size it renders, beyond it the glyph counts as missing rather
// than costing a bitmap of any size the file asks for.
TEST_F(FontFreeTypeTest, GlyphsLargerThanTheLargestFontSizeAreNotRendered) {
    struct Case {
        int unitsPerEm, width, height;
        bool rendered;
    } cases[] = {
        {1000, 700, 700, true}, {16, 2000, 300, true}, {16, 5000, 300, false}, {16, 300, 5000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const std::string file =
            writeFile("tiny.ttf", font_test::tinyTrueTypeFont(c.unitsPerEm, c.width, c.height));
        for (const int outline : {0, 2}) {
            FontHolder font(
                FontFreeType::create(file, 16, GlyphCollection::DYNAMIC, nullptr, false, outline));
            ASSERT_NE(font.font, nullptr);
            int width = 0, height = 0, advance = 0;
            Rect box;
            const unsigned char* glyph = font->renderGlyph(u'A', width, height, box, advance);
            EXPECT_EQ(glyph != nullptr, c.rendered) << outline;
            if (c.rendered) EXPECT_GE(width, c.width * 16 / c.unitsPerEm);
        }
    }
}

TEST_F(FontFreeTypeTest, OutlineGlyphsCentreTheStrokeAndTheGlyph) {
    FontHolder plain(FontFreeType::create(kSans, 30, GlyphCollection::DYNAMIC, nullptr));
    FontHolder outlined(FontFreeType::create(kSans, 30, GlyphCollection::DYNAMIC, nullptr, false, 3));
    ASSERT_NE(plain.font, nullptr);
    ASSERT_NE(outlined.font, nullptr);
    int gw = 0, gh = 0, advance = 0;
    Rect rect;
    const unsigned char* glyphBits = plain->renderGlyph(u'l', gw, gh, rect, advance);
    ASSERT_NE(glyphBits, nullptr);
    const std::vector<unsigned char> glyph(glyphBits, glyphBits + gw * gh);

    Rect box;
    std::vector<unsigned char> stroke;
    ASSERT_TRUE(outlined->renderOutlineGlyph(u'l', box, stroke));
    const int ow = static_cast<int>(box.size.width);
    const int oh = static_cast<int>(box.size.height);
    EXPECT_EQ(stroke.size(), static_cast<size_t>(ow * oh));
    EXPECT_GT(ow, gw);
    EXPECT_GT(oh, gh);

    int bw = 0, bh = 0;
    const unsigned char* blend = outlined->renderGlyph(u'l', bw, bh, rect, advance);
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(bw, std::max(ow, gw));
    EXPECT_EQ(bh, std::max(oh, gh));
    EXPECT_EQ(rect.size.width, static_cast<float>(bw));
    const int gx = (bw - gw) / 2;
    const int gy = (bh - gh) / 2;
    for (int y = 0; y < gh; ++y) {
        for (int x = 0; x < gw; ++x) {
            ASSERT_EQ(blend[((gy + y) * bw + gx + x) * 2 + 1], glyph[y * gw + x]) << x << "," << y;
        }
    }
    const int ox = (bw - ow) / 2;
    const int oy = (bh - oh) / 2;
    for (int y = 0; y < oh; ++y) {
        for (int x = 0; x < ow; ++x) ASSERT_EQ(blend[((oy + y) * bw + ox + x) * 2], stroke[y * ow + x]);
    }
    // Outside the glyph's centred box, channel 1 is empty.
    EXPECT_EQ(blend[1], 0);
}

// A square of full coverage: 128 on its edge, 16 per texel away, saturated 8 texels in.
TEST_F(FontFreeTypeTest, DistanceFieldOfASquare) {
    const int size = 20;
    const std::vector<unsigned char> square(size * size, 255);
    const std::vector<unsigned char> field = FontFreeType::buildDistanceField(square.data(), size, size);
    const int w = size + 6;
    ASSERT_EQ(field.size(), static_cast<size_t>(w * w));
    const int mid = w / 2;
    const auto at = [&](int x, int y) { return static_cast<int>(field[y * w + x]); };
    // Along the middle row: the last outside texel and the first inside one straddle 128.
    EXPECT_NEAR(at(2, mid), 120, 1);
    EXPECT_NEAR(at(3, mid), 136, 1);
    EXPECT_NEAR(at(1, mid), 104, 1);
    EXPECT_NEAR(at(0, mid), 88, 1);
    EXPECT_NEAR(at(6, mid), 184, 1);
    EXPECT_EQ(at(mid, mid), 255);  // 10 texels in
    for (int x = 0; x + 1 < mid; ++x) EXPECT_LE(at(x, mid), at(x + 1, mid));
    // Symmetric.
    for (int y = 0; y < w; ++y) {
        for (int x = 0; x < w; ++x) ASSERT_EQ(at(x, y), at(w - 1 - x, y)) << x << "," << y;
    }
    // An edge texel of half coverage sits on the edge.
    std::vector<unsigned char> soft(size * size, 255);
    for (int y = 0; y < size; ++y) soft[y * size] = 128;
    const std::vector<unsigned char> softField = FontFreeType::buildDistanceField(soft.data(), size, size);
    EXPECT_NEAR(softField[mid * w + 3], 128, 2);

    // Far outside: a small dot leaves the texels 8 or more away at 0.
    const std::vector<unsigned char> nothing(size * size, 0);
    std::vector<unsigned char> dot = nothing;
    dot[0] = 255;
    const std::vector<unsigned char> dotField = FontFreeType::buildDistanceField(dot.data(), size, size);
    EXPECT_EQ(dotField[(w - 1) * w + (w - 1)], 0);
    EXPECT_GT(dotField[3 * w + 3], 128);
    const std::vector<unsigned char> blank = FontFreeType::buildDistanceField(nothing.data(), size, size);
    EXPECT_TRUE(std::all_of(blank.begin(), blank.end(), [](unsigned char v) { return v == 0; }));
}

// A real glyph's field agrees with its coverage: solid ink reads above 128, clear paper below.
TEST_F(FontFreeTypeTest, DistanceFieldGlyphAgreesWithItsCoverage) {
    FontHolder font(FontFreeType::create(kSans, 50, GlyphCollection::DYNAMIC, nullptr, true));
    ASSERT_NE(font.font, nullptr);
    int w = 0, h = 0, advance = 0;
    Rect rect;
    const unsigned char* bits = font->renderGlyph(u'O', w, h, rect, advance);
    ASSERT_NE(bits, nullptr);
    const std::vector<unsigned char> coverage(bits, bits + w * h);
    std::vector<unsigned char> page(512 * 512, 0);
    font->copyGlyphToPage(page.data(), 10, 20, coverage.data(), w, h);
    int checked = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int value = page[(20 + 3 + y) * 512 + 10 + 3 + x];
            if (coverage[y * w + x] == 255) {
                EXPECT_GT(value, 128);
                ++checked;
            } else if (coverage[y * w + x] == 0) {
                const bool clear = (x == 0 || coverage[y * w + x - 1] == 0) &&
                                   (x == w - 1 || coverage[y * w + x + 1] == 0) &&
                                   (y == 0 || coverage[(y - 1) * w + x] == 0) &&
                                   (y == h - 1 || coverage[(y + 1) * w + x] == 0);
                if (clear) EXPECT_LT(value, 128);
            }
        }
    }
    EXPECT_GT(checked, 100);
    // The field's box, (w + 6) x (h + 6) from (10, 20), is all that was written.
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            const bool inBox = x >= 10 && x < 10 + w + 6 && y >= 20 && y < 20 + h + 6;
            if (!inBox) ASSERT_EQ(page[y * 512 + x], 0) << x << "," << y;
        }
    }
}

TEST_F(FontFreeTypeTest, CopiesNeverLeaveThePage) {
    FontHolder font(FontFreeType::create(kSans, 40, GlyphCollection::DYNAMIC, nullptr));
    ASSERT_NE(font.font, nullptr);
    int w = 0, h = 0, advance = 0;
    Rect rect;
    const unsigned char* bits = font->renderGlyph(u'W', w, h, rect, advance);
    ASSERT_NE(bits, nullptr);
    // A page with a guard row after it: AddressSanitizer and the guard catch any write past the end.
    std::vector<unsigned char> page(512 * 512 + 512, 0);
    font->copyGlyphToPage(page.data(), 500, 500, bits, w, h);
    font->copyGlyphToPage(page.data(), -5, 0, bits, w, h);
    font->copyGlyphToPage(page.data(), 0, 600, bits, w, h);
    EXPECT_TRUE(std::all_of(page.begin() + 512 * 512, page.end(), [](unsigned char v) { return v == 0; }));
    int written = 0;
    for (int y = 500; y < 512; ++y) {
        for (int x = 500; x < 512; ++x) written += page[y * 512 + x] != 0;
    }
    EXPECT_GT(written, 0);
    EXPECT_EQ(page[0], 0);
}

// Font files arrive with updates: damaged ones must not crash the renderer.
TEST_F(FontFreeTypeTest, DamagedFontFilesRenderOrFailSafely) {
    const std::vector<unsigned char> sans = readFile(kMono);
    ASSERT_FALSE(sans.empty());
    unsigned int seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFFF;
    };
    int opened = 0;
    for (int round = 0; round < 12; ++round) {
        std::vector<unsigned char> damaged = sans;
        for (int i = 0; i < 40; ++i) damaged[next() % damaged.size()] = static_cast<unsigned char>(next());
        const std::string file = writeFile("damaged-" + std::to_string(round) + ".ttf", damaged);
        for (const int outline : {0, 1}) {
            FontFreeType* font =
                FontFreeType::create(file, 24, GlyphCollection::DYNAMIC, nullptr, outline == 0, outline);
            if (!font) continue;
            ++opened;
            FontAtlas* atlas = font->buildFontAtlas();
            ASSERT_NE(atlas, nullptr);
            EXPECT_TRUE(atlas->prepareLetters(u"Hello, World! \u00C5\u00E9\u00F8 0123456789"));
            int count = 0;
            atlas->getFont()->getKerningsForText(u"AVAW", count);
            atlas->release();
        }
    }
    EXPECT_GT(opened, 0);
}

TEST_F(FontFreeTypeTest, LibraryShutdownWaitsForOpenFaces) {
    FontFreeType* font = FontFreeType::create(kSans, 20, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(FontFreeType::isLibraryInitialized());
    FontFreeType::releaseLibrary();
    // The open face still works.
    int w = 0, h = 0, advance = 0;
    Rect rect;
    EXPECT_NE(font->renderGlyph(u'A', w, h, rect, advance), nullptr);
    EXPECT_TRUE(FontFreeType::isLibraryInitialized());
    font->release();
    EXPECT_FALSE(FontFreeType::isLibraryInitialized());
    // The next font starts it again, and the director's reset shuts it down.
    font = FontFreeType::create(kSans, 20, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(FontFreeType::isLibraryInitialized());
    font->release();
    runDirectorResetSteps(static_cast<int>(DirectorResetSlot::FontRasterizer),
                          static_cast<int>(DirectorResetSlot::FontRasterizer) + 1);
    EXPECT_FALSE(FontFreeType::isLibraryInitialized());
}

}  // namespace
}  // namespace bolt
