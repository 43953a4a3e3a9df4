/*
 * Checks a glyph atlas from its empty start to its purge, with StaticFont where no letter is
 * rendered and outline fonts where real glyphs are needed. The usual path is to build an atlas
 * from a font, pass UTF-16 text to prepareLetters, then read places through findLetterDefinition
 * and texels through getCurrentPageData, the CPU copy of the current page. Some tests also draw
 * the page's texture and compare the result with that copy. Fonts, atlases and textures are
 * reference counted, so the tests release the atlases they build, and a font given to an atlas
 * lives on through the atlas.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bolt/director/events/EventCustom.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerCustom.h"
#include "bolt/foundation/TextUtils.h"
#include "tests/text-and-drawing/fonts/FontTestSupport.h"

namespace bolt {
namespace {

using font_test::DrawnPage;
using font_test::FontTest;
using font_test::kMono;
using font_test::kSans;
using font_test::StaticFont;

class FontAtlasTest : public FontTest {};

TEST_F(FontAtlasTest, GlyphCollectionTexts) {
    StaticFont* font = StaticFont::create();
    const std::string nehe = Font::kGlyphNEHE;
    const std::string ascii = Font::kGlyphASCII;
    EXPECT_EQ(nehe.size(), 95u);
    EXPECT_EQ(nehe.front(), '!');
    // Index 93 is the 94th character, the last of the run from '!' to '~'; the space comes after
    // it as the 95th.
    EXPECT_EQ(nehe.substr(93), "~ ");
    EXPECT_EQ(ascii.size(), 283u);
    EXPECT_EQ(ascii.substr(0, 3), "\"!#");
    std::u16string wide;
    ASSERT_TRUE(TextUtils::utf8ToUtf16(ascii, wide));
    // The byte and unit counts differ because 94 of the characters take two bytes in UTF-8 but one
    // unit in UTF-16: 95 + 2 * 94 = 283 bytes, against 95 + 94 = 189 units.
    EXPECT_EQ(wide.size(), 1u + 1u + 92u + 94u + 1u);
    EXPECT_EQ(wide[wide.size() - 2], u'\u00FE');

    EXPECT_EQ(font->getGlyphCollection(), GlyphCollection::ASCII);
    EXPECT_STREQ(font->getGlyphCollectionText(), Font::kGlyphASCII);

    std::string custom = "abc";
    font->setGlyphCollection(GlyphCollection::CUSTOM, custom.c_str());
    custom[0] = 'x';  // the font keeps its own copy
    EXPECT_STREQ(font->getGlyphCollectionText(), "abc");
    // DYNAMIC has no fixed set of letters, so its text is null rather than an empty string. The
    // earlier "abc" must not show through.
    font->setGlyphCollection(GlyphCollection::DYNAMIC, nullptr);
    EXPECT_EQ(font->getGlyphCollectionText(), nullptr);
    font->setGlyphCollection(GlyphCollection::NEHE, "ignored");
    EXPECT_STREQ(font->getGlyphCollectionText(), Font::kGlyphNEHE);
    // CUSTOM without a string also reads as null; neither the old custom text nor the NEHE text
    // set just before survives.
    font->setGlyphCollection(GlyphCollection::CUSTOM, nullptr);
    EXPECT_EQ(font->getGlyphCollectionText(), nullptr);
    font->release();
}

TEST_F(FontAtlasTest, BitmapFontAtlasKeepsWhatItIsGiven) {
    StaticFont* font = StaticFont::create();
    FontAtlas* atlas = font->buildFontAtlas();
    font->release();
    // The font can still be read after its release because the atlas took a count of its own when
    // it was built.
    ASSERT_EQ(atlas->getFont(), font);
    EXPECT_EQ(font->getReferenceCount(), 1u);  // the atlas's
    EXPECT_EQ(atlas->getPageCount(), 0u);
    EXPECT_EQ(atlas->getCurrentPageData(), nullptr);

    // Filled with values a lookup might wrongly leave or wipe: a miss has to clear
    // validDefinition, so that a caller who ignores the return value does not draw a stale letter.
    FontLetterDefinition missing;
    missing.U = 7.0f;
    missing.validDefinition = true;
    EXPECT_FALSE(atlas->findLetterDefinition(u'a', missing));
    EXPECT_FALSE(missing.validDefinition);
    EXPECT_EQ(missing.U, 7.0f);  // the rest untouched

    FontLetterDefinition a;
    a.letter = u'a';
    a.U = 1.0f;
    a.validDefinition = true;
    atlas->addLetterDefinition(a);
    // Adding a letter that is already there replaces its entry: U goes from 1 to 2 and the count
    // stays at 1.
    a.U = 2.0f;
    atlas->addLetterDefinition(a);
    FontLetterDefinition found;
    ASSERT_TRUE(atlas->findLetterDefinition(u'a', found));
    EXPECT_EQ(found.U, 2.0f);
    EXPECT_EQ(atlas->getLetterCount(), 1u);

    auto* texture = new Texture2D();
    atlas->addPage(texture, 0);
    // One count belongs to this test and one to the atlas's page. releasePages gives back only the
    // atlas's, which is why the texture can still be asked for its count afterwards.
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    EXPECT_EQ(atlas->getPage(0), texture);
    // An index past the last page gives null, not a failure.
    EXPECT_EQ(atlas->getPage(1), nullptr);
    // Only outline fonts render letters or purge.
    EXPECT_FALSE(atlas->prepareLetters(u"b"));
    EXPECT_FALSE(atlas->findLetterDefinition(u'b', found));
    atlas->releasePages();
    EXPECT_EQ(atlas->getPageCount(), 0u);
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    texture->release();
    atlas->release();
}

TEST_F(FontAtlasTest, OutlineFontAtlasStartsWithOnePage) {
    // Expected values for one kind of font. dataSize is 512 * 512 texels times the bytes per
    // texel: 262144 for A8 and 524288 for AI88. padding is 3 texels on both sides of a distance
    // field glyph, so 6. extraLine is the outline on both sides of the line, so 2 * 2 = 4.
    struct Case {
        bool distanceField;
        int outline;
        PixelFormat format;
        int dataSize;
        float padding;
        float extraLine;
    };
    const Case cases[] = {
        {false, 0, PixelFormat::A8, 262144, 0.0f, 0.0f},
        {true, 0, PixelFormat::A8, 262144, 6.0f, 0.0f},
        {false, 2, PixelFormat::AI88, 524288, 0.0f, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outline);
        FontFreeType* font =
            FontFreeType::create(kSans, 24, GlyphCollection::DYNAMIC, nullptr, c.distanceField, c.outline);
        ASSERT_NE(font, nullptr);
        // Both metrics are read before buildFontAtlas, since from then on this test holds the font
        // only through the atlas and releases nothing but the atlas.
        const int maxHeight = font->getMaxHeight();
        const int ascender = font->getAscender();
        FontAtlas* atlas = font->buildFontAtlas();
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getLineHeight(), static_cast<float>(maxHeight) + c.extraLine);
        EXPECT_EQ(atlas->getAscender(), ascender);
        EXPECT_EQ(atlas->getLetterPadding(), c.padding);
        EXPECT_EQ(atlas->getCurrentPageDataSize(), c.dataSize);
        ASSERT_EQ(atlas->getPageCount(), 1u);
        Texture2D* page = atlas->getPage(0);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->getPixelFormat(), c.format);
        EXPECT_EQ(page->getPixelsWide(), 512);
        EXPECT_EQ(page->getPixelsHigh(), 512);
        EXPECT_EQ(atlas->getLetterCount(), 0u);  // DYNAMIC prepares nothing in advance
        atlas->release();
    }
}

TEST_F(FontAtlasTest, LettersAreRenderedOnceAndUploadedOncePerCall) {
    FontAtlas* atlas = makeAtlas(kSans, 24);
    ASSERT_NE(atlas, nullptr);
    // Empty text counts as success and must not move the pen or add a letter.
    EXPECT_TRUE(atlas->prepareLetters(u""));
    EXPECT_EQ(atlas->getLetterCount(), 0u);
    EXPECT_EQ(atlas->getCurrentPageX(), 0.0f);

    // The repeated A checks duplicates within one call: three characters give two entries.
    EXPECT_TRUE(atlas->prepareLetters(u"AAB"));
    EXPECT_EQ(atlas->getLetterCount(), 2u);
    FontLetterDefinition a, b;
    ASSERT_TRUE(atlas->findLetterDefinition(u'A', a));
    ASSERT_TRUE(atlas->findLetterDefinition(u'B', b));
    EXPECT_TRUE(a.validDefinition);
    EXPECT_EQ(a.U, 0.0f);
    EXPECT_EQ(a.V, 0.0f);
    // The gap keeps texture filtering at the edge of one letter from picking up ink of its
    // neighbour.
    EXPECT_GE(b.U, a.U + a.width + 1.0f);  // one texel apart at least, same row
    EXPECT_EQ(b.V, 0.0f);
    // Kept to show later that preparing known letters takes no more room on the page.
    const float penX = atlas->getCurrentPageX();

    // What the GPU holds matches the CPU copy of the page.
    Texture2D* page = atlas->getPage(0);
    drawPage(page);
    const DrawnPage drawn;
    const unsigned char* data = atlas->getCurrentPageData();
    int inked = 0;
    // The region starts at the page's corner and reaches to the right edge of B, so it covers both
    // letters and the gap between them. An A8 page has one byte per texel and 512 per row, hence y
    // * 512 + x.
    for (int y = 0; y < static_cast<int>(a.height); ++y) {
        for (int x = 0; x < static_cast<int>(b.U + b.width); ++x) {
            const int cpu = data[y * 512 + x];
            ASSERT_NEAR(drawn.coverage(x, y), cpu, 1) << "texel " << x << "," << y;
            if (cpu > 128) ++inked;
        }
    }
    // Two blank images would also match, so this makes sure there was real ink to compare.
    EXPECT_GT(inked, 50);

    // Known letters are neither rendered nor uploaded again: a mark put into the texture stays.
    const std::vector<unsigned char> mark(8 * 8, 200);  // rows of 8 bytes suit any unpack alignment
    // The mark goes to the texture only and lies over A, whose box starts at (0, 0). A second
    // upload of that row would overwrite it with the CPU copy, and the reading at (1, 1) would no
    // longer be 200.
    page->replaceRegion(mark.data(), 0, 0, 8, 8);
    EXPECT_TRUE(atlas->prepareLetters(u"BA"));
    EXPECT_EQ(atlas->getCurrentPageX(), penX);
    EXPECT_EQ(atlas->getLetterCount(), 2u);
    drawPage(page);
    // A new DrawnPage is needed here, as the earlier one was made before the mark was drawn.
    EXPECT_NEAR(DrawnPage().coverage(1, 1), 200, 1);
    atlas->release();
}

TEST_F(FontAtlasTest, SpaceHasAnAdvanceAndNoBox) {
    for (const bool distanceField : {false, true}) {
        SCOPED_TRACE(distanceField);
        FontAtlas* atlas = makeAtlas(kSans, 24, GlyphCollection::DYNAMIC, distanceField);
        ASSERT_NE(atlas, nullptr);
        ASSERT_TRUE(atlas->prepareLetters(u"A "));
        FontLetterDefinition a, space;
        ASSERT_TRUE(atlas->findLetterDefinition(u'A', a));
        ASSERT_TRUE(atlas->findLetterDefinition(u' ', space));
        EXPECT_TRUE(space.validDefinition);
        // The size stays zero in the distance field round too: padding is added only round a glyph
        // that has a bitmap.
        EXPECT_EQ(space.width, 0.0f);
        EXPECT_EQ(space.height, 0.0f);
        EXPECT_EQ(space.U, 0.0f);
        EXPECT_GT(space.xAdvance, 0);
        const float afterSpace = atlas->getCurrentPageX();
        ASSERT_TRUE(atlas->prepareLetters(u"B"));
        FontLetterDefinition b;
        ASSERT_TRUE(atlas->findLetterDefinition(u'B', b));
        // The pen position after one call is exactly where the next call puts its letter, as long
        // as the row has room.
        EXPECT_EQ(b.U, afterSpace);
        // The 2 is one texel of gap after A and one after the space, whose own width is 0.
        EXPECT_GE(afterSpace, a.U + a.width + 2.0f);  // the space took one texel
        atlas->release();
    }
}

TEST_F(FontAtlasTest, DistanceFieldLettersArePaddedAndOffset) {
    FontFreeType* plainFont = FontFreeType::create(kSans, 40, GlyphCollection::DYNAMIC, nullptr, true, 0);
    ASSERT_NE(plainFont, nullptr);
    int w = 0, h = 0, advance = 0;
    Rect rect;
    // Rendered straight from the font to get the box without padding, which the atlas's entry is
    // then measured against.
    ASSERT_NE(plainFont->renderGlyph(u'g', w, h, rect, advance), nullptr);
    const int ascender = plainFont->getAscender();
    FontAtlas* atlas = plainFont->buildFontAtlas();
    ASSERT_TRUE(atlas->prepareLetters(u"g"));
    FontLetterDefinition g;
    ASSERT_TRUE(atlas->findLetterDefinition(u'g', g));
    EXPECT_EQ(g.width, rect.size.width + 6.0f);
    EXPECT_EQ(g.height, rect.size.height + 6.0f);
    EXPECT_EQ(g.offsetX, rect.origin.x + 3.0f);
    // rect.origin.y counts from the baseline and is negative above it, so adding the ascender
    // turns it into a distance from the top of the line. With an ascender of 38 and an origin of
    // -22 that is 16, and the 3 texels of padding above the glyph bring it to 13.
    EXPECT_EQ(g.offsetY, static_cast<float>(ascender) + rect.origin.y - 3.0f);
    EXPECT_EQ(g.xAdvance, advance);
    // The padding round the glyph is field, not glyph: its border reads well below the edge value.
    const unsigned char* data = atlas->getCurrentPageData();
    // The first letter sits at (0, 0), so the first byte of the page is the corner of its padding.
    EXPECT_LT(data[0], 128);
    int inside = 0;
    for (int y = 0; y < static_cast<int>(g.height); ++y) {
        // 128 is the value on the glyph's edge, so this counts the texels on or inside it.
        for (int x = 0; x < static_cast<int>(g.width); ++x) inside += data[y * 512 + x] >= 128;
    }
    EXPECT_GT(inside, 30);
    atlas->release();
}

TEST_F(FontAtlasTest, ContentScaleFactorDividesPlacesButNotOffsets) {
    FontAtlas* atlas1 = makeAtlas(kSans, 24);
    ASSERT_NE(atlas1, nullptr);
    // W is looked up rather than A because A starts at U = 0, where dividing by the scale would
    // change nothing.
    ASSERT_TRUE(atlas1->prepareLetters(u"AW"));
    FontLetterDefinition one;
    ASSERT_TRUE(atlas1->findLetterDefinition(u'W', one));

    // Set only after the first atlas has its letters, so that one atlas is wholly at scale 1 and
    // the other wholly at scale 2.
    director->setContentScaleFactor(2.0f);
    // Size 12 at scale 2 renders the same 24-pixel glyphs.
    FontAtlas* atlas2 = makeAtlas(kSans, 12);
    ASSERT_NE(atlas2, nullptr);
    ASSERT_TRUE(atlas2->prepareLetters(u"AW"));
    FontLetterDefinition two;
    ASSERT_TRUE(atlas2->findLetterDefinition(u'W', two));
    // Places and sizes are stored divided by the scale: a box 20 pixels wide is 10 here. Offsets
    // and advances stay in pixels, so code that lays out text has to treat the two groups
    // differently.
    EXPECT_EQ(two.U * 2.0f, one.U);
    EXPECT_EQ(two.width * 2.0f, one.width);
    EXPECT_EQ(two.height * 2.0f, one.height);
    EXPECT_EQ(two.offsetX, one.offsetX);
    EXPECT_EQ(two.offsetY, one.offsetY);
    EXPECT_EQ(two.xAdvance, one.xAdvance);
    atlas1->release();
    atlas2->release();
}

TEST_F(FontAtlasTest, SurrogatesAreLettersOfTheirOwn) {
    FontAtlas* atlas = makeAtlas(kSans, 24);
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(atlas->prepareLetters(u"\U0001F600"));
    // The character is the pair D83D DE00 in UTF-16, and the atlas keys its letters by single
    // 16-bit units, so it makes two entries.
    EXPECT_EQ(atlas->getLetterCount(), 2u);
    FontLetterDefinition high;
    // The lookup succeeds although there is nothing to draw: its result says that the letter is
    // known, while validDefinition says whether it can be used.
    ASSERT_TRUE(atlas->findLetterDefinition(u'\xD83D', high));
    EXPECT_FALSE(high.validDefinition);  // no glyph, no advance
    EXPECT_EQ(high.width, 0.0f);
    atlas->release();
}

// Many large letters fill rows and pages; every box lies inside its page and no two overlap.
TEST_F(FontAtlasTest, PagesGrowAndBoxesStayInsideThem) {
    FontAtlas* atlas = makeAtlas(kSans, 64);
    ASSERT_NE(atlas, nullptr);
    std::u16string text;
    // The three ranges give 94 + 192 + 57 = 343 characters, enough at this size to need at least
    // three pages.
    for (char16_t c = 0x21; c < 0x7F; ++c) text += c;
    for (char16_t c = 0xC0; c < 0x180; ++c) text += c;
    for (char16_t c = 0x391; c < 0x3CA; ++c) text += c;
    ASSERT_TRUE(atlas->prepareLetters(text));
    ASSERT_GE(atlas->getPageCount(), 3u);
    EXPECT_EQ(atlas->getCurrentPage(), static_cast<int>(atlas->getPageCount()) - 1);

    std::vector<FontLetterDefinition> boxes;
    for (char16_t c : text) {
        FontLetterDefinition d;
        ASSERT_TRUE(atlas->findLetterDefinition(c, d));
        // Letters the font lacks or that have no box take no place on a page, so they are left out
        // of the checks.
        if (!d.validDefinition || d.width == 0.0f) continue;
        ASSERT_NE(atlas->getPage(d.textureID), nullptr);
        EXPECT_GE(d.U, 0.0f);
        EXPECT_GE(d.V, 0.0f);
        EXPECT_LE(d.U + d.width, 512.0f) << char(c);
        EXPECT_LE(d.V + d.height, 512.0f) << char(c);
        boxes.push_back(d);
    }
    ASSERT_GT(boxes.size(), 200u);
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const FontLetterDefinition& p = boxes[i];
            const FontLetterDefinition& q = boxes[j];
            if (p.textureID != q.textureID) continue;
            // Boxes are half open: one that ends at U = 30 and one that starts at U = 30 touch but
            // do not overlap. Being clear of each other along one axis is enough.
            const bool apart = p.U + p.width <= q.U || q.U + q.width <= p.U || p.V + p.height <= q.V ||
                               q.V + q.height <= p.V;
            EXPECT_TRUE(apart) << "letters " << int(p.letter) << " and " << int(q.letter) << " overlap";
        }
    }
    // The last page's rows were uploaded: the last letter shows on the GPU as on the CPU.
    const FontLetterDefinition& last = boxes.back();
    drawPage(atlas->getPage(last.textureID));
    const DrawnPage drawn;
    // This is the copy of the current page only, so the comparison relies on the last letter in
    // the text having landed on the last page.
    const unsigned char* data = atlas->getCurrentPageData();
    int compared = 0;
    for (int y = static_cast<int>(last.V); y < static_cast<int>(last.V + last.height); ++y) {
        for (int x = static_cast<int>(last.U); x < static_cast<int>(last.U + last.width); ++x) {
            ASSERT_NEAR(drawn.coverage(x, y), data[y * 512 + x], 1);
            // Counts texels with ink, so that a blank box on both sides cannot pass.
            compared += data[y * 512 + x] > 0;
        }
    }
    EXPECT_GT(compared, 20);
    atlas->release();
}

TEST_F(FontAtlasTest, GlyphsLargerThanAPageAreRefused) {
    // At 700 pixels the line is taller than a page: nothing fits, no page is opened, nothing written.
    FontAtlas* atlas = makeAtlas(kSans, 700);
    ASSERT_NE(atlas, nullptr);
    ASSERT_GE(atlas->getLineHeight(), 512.0f);
    ASSERT_TRUE(atlas->prepareLetters(u"W "));
    FontLetterDefinition w, space;
    ASSERT_TRUE(atlas->findLetterDefinition(u'W', w));
    EXPECT_FALSE(w.validDefinition);
    // A refused letter loses its box but keeps its advance, so the text after it still starts in
    // the right place.
    EXPECT_GT(w.xAdvance, 0);
    ASSERT_TRUE(atlas->findLetterDefinition(u' ', space));
    // The space needs no room on a page, so the height of the line does not rule it out.
    EXPECT_TRUE(space.validDefinition);
    EXPECT_EQ(atlas->getPageCount(), 1u);
    atlas->release();

    // At 400 pixels the line fits but the per-ten-thousand sign, 651 pixels wide, does not.
    atlas = makeAtlas(kSans, 400);
    ASSERT_NE(atlas, nullptr);
    // Shows that height is not the reason for the refusal below; the glyph's width alone exceeds
    // the 512 texels of a row.
    ASSERT_LT(atlas->getLineHeight(), 512.0f);
    ASSERT_TRUE(atlas->prepareLetters(u"\u2031.."));
    ASSERT_TRUE(atlas->findLetterDefinition(u'\u2031', w));
    EXPECT_FALSE(w.validDefinition);
    EXPECT_GT(w.xAdvance, 512);
    FontLetterDefinition dot;
    // A letter that fits is still placed after one that was refused, so one oversized glyph does
    // not spoil the rest of the text.
    ASSERT_TRUE(atlas->findLetterDefinition(u'.', dot));
    EXPECT_TRUE(dot.validDefinition);
    EXPECT_LE(dot.V + dot.height, 512.0f);
    atlas->release();
}

TEST_F(FontAtlasTest, OutlineAtlasPagesHoldTwoBytesPerTexel) {
    FontAtlas* atlas = makeAtlas(kSans, 30, GlyphCollection::DYNAMIC, false, 2);
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(atlas->prepareLetters(u"O"));
    FontLetterDefinition o;
    ASSERT_TRUE(atlas->findLetterDefinition(u'O', o));
    ASSERT_TRUE(o.validDefinition);
    const unsigned char* data = atlas->getCurrentPageData();
    int outlineTexels = 0, glyphTexels = 0;
    for (int y = 0; y < static_cast<int>(o.height); ++y) {
        for (int x = 0; x < static_cast<int>(o.width); ++x) {
            // Each texel holds the outline's coverage in its first byte and the glyph's in its
            // second. Texel (3, 1) is at (512 + 3) * 2 = 1030 for the outline and 1031 for the
            // glyph.
            outlineTexels += data[(y * 512 + x) * 2] > 128;
            glyphTexels += data[(y * 512 + x) * 2 + 1] > 128;
        }
    }
    EXPECT_GT(outlineTexels, glyphTexels);  // the stroke is wider than the glyph
    EXPECT_GT(glyphTexels, 20);
    atlas->release();
}

TEST_F(FontAtlasTest, PurgeSendsBothEventsOnlyForMultiPageOutlineAtlases) {
    // Names and pointers are pushed together by both listeners, so equal indices belong to the
    // same event and the order of sending is kept.
    std::vector<std::string> seen;
    std::vector<void*> data;
    EventDispatcher* dispatcher = director->getEventDispatcher();
    auto* purge = dispatcher->addCustomEventListener(FontAtlas::CMD_PURGE_FONTATLAS, [&](EventCustom* event) {
        seen.push_back(event->getEventName());
        data.push_back(event->getUserPointer());
    });
    auto* reset = dispatcher->addCustomEventListener(FontAtlas::CMD_RESET_FONTATLAS, [&](EventCustom* event) {
        seen.push_back(event->getEventName());
        data.push_back(event->getUserPointer());
    });

    StaticFont* staticFont = StaticFont::create();
    FontAtlas* bitmapAtlas = staticFont->buildFontAtlas();
    staticFont->release();
    // Neither an atlas with no pages nor one with a single page has anything to announce, so both
    // purges have to stay silent.
    bitmapAtlas->purgePages();
    FontAtlas* small = makeAtlas(kSans, 24);
    ASSERT_TRUE(small->prepareLetters(u"abc"));
    small->purgePages();
    EXPECT_TRUE(seen.empty());

    FontAtlas* big = makeAtlas(kSans, 100);
    std::u16string text;
    for (char16_t c = u'A'; c <= u'Z'; ++c) text += c;
    for (char16_t c = u'a'; c <= u'z'; ++c) text += c;
    ASSERT_TRUE(big->prepareLetters(text));
    // Guards the setup: with one page the purge would send nothing, and the checks below would
    // fail for the wrong reason.
    ASSERT_GT(big->getPageCount(), 1u);
    big->purgePages();
    EXPECT_EQ(seen, (std::vector<std::string>{"__bt_PURGE_FONTATLAS", "__bt_RESET_FONTATLAS"}));
    // Both events carry the atlas itself, so a listener can tell which atlas was purged.
    EXPECT_EQ(data, (std::vector<void*>{big, big}));
    // Purging and sending the events leave no extra count on the atlas, so the release below is
    // its last.
    EXPECT_EQ(big->getReferenceCount(), 1u);

    // The listeners refer to the local vectors, so they have to be gone before this test returns;
    // a later event would otherwise write to dead memory.
    dispatcher->removeEventListener(purge);
    dispatcher->removeEventListener(reset);
    bitmapAtlas->release();
    small->release();
    big->release();
}

}  // namespace
}  // namespace bolt
