/*
 * Checks FontFNT, which joins a bitmap font description with its page image, and the FontAtlas it
 * builds. The usual path is to write the description and the image, call FontFNT::create, which
 * needs both, and then buildFontAtlas, which fills in all letters at once. The tests look at
 * letter definitions, drawn pixels, kerning, content scale and ids beyond 16 bits, and at which
 * step each kind of bad input fails: a missing page gives no font, missing characters or line
 * height give no atlas, and a letter outside the page is left out alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/text-and-drawing/BMFontConfiguration.h"
#include "bolt/text-and-drawing/FontAtlas.h"
#include "bolt/text-and-drawing/FontFNT.h"
#include "tests/text-and-drawing/bmfont/FontFilesTestSupport.h"

namespace bolt {
namespace {

using font_files_test::binaryForm;
using font_files_test::FontSpec;
using font_files_test::textForm;

class FontFNTTest : public font_files_test::FontFilesTest {
protected:
    // One character per quadrant of the 64 x 64 page, a kerned pair, and an id beyond 16 bits.
    static FontSpec quadrantFont() {
        FontSpec font;
        font.chars = {
            {65, 0, 0, 32, 32, 1, 2, 30},     // red
            {66, 32, 0, 32, 32, -3, 4, 33},   // green
            {67, 0, 32, 32, 32, 0, -5, 28},   // blue
            {86, 32, 32, 32, 32, 2, 6, 21},   // white
            {128512, 40, 40, 8, 8, 0, 0, 9},  // letter 0xF600
        };
        font.kernings = {{65, 86, -4}, {86, 65, -3}};
        return font;
    }

    // Both files must be written before create runs, as it loads the page image. The name is the
    // same each time and descriptions are cached by name, so a second call in one test needs a
    // purge first.
    FontFNT* writeAndCreate(const FontSpec& font, const Vec2& imageOffset = Vec2::ZERO) {
        writeText("font.fnt", textForm(font));
        writeQuadrants("font.png");
        return FontFNT::create("font.fnt", imageOffset);
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
    // lookup the caller gets whatever the definition then holds, and the test goes on.
    static FontLetterDefinition letterOf(const FontAtlas& atlas, char16_t letter) {
        FontLetterDefinition definition;
        EXPECT_TRUE(atlas.findLetterDefinition(letter, definition)) << int(letter);
        return definition;
    }
};

TEST_F(FontFNTTest, TheAtlasHasEveryCharacterOnTheDescriptionsPage) {
    FontFNT* font = writeAndCreate(quadrantFont());
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = keep(font->buildFontAtlas());
    ASSERT_NE(atlas, nullptr);

    EXPECT_EQ(atlas->getFont(), font);
    EXPECT_FLOAT_EQ(atlas->getLineHeight(), 32.0f);
    EXPECT_EQ(atlas->getPageCount(), 1u);
    // Loading the same path again returns the same texture object, so equal pointers show that the
    // atlas shares the cached page and has no copy.
    EXPECT_EQ(atlas->getPage(0), textures->addImage(folders.bundle + "font.png"));
    EXPECT_EQ(atlas->getLetterCount(), 5u);
    // Bitmap-font atlases are filled once: there is nothing to prepare.
    EXPECT_FALSE(atlas->prepareLetters(u"ABZ"));

    const FontLetterDefinition b = letterOf(*atlas, u'B');
    EXPECT_EQ(b.letter, u'B');
    EXPECT_FLOAT_EQ(b.U, 32.0f);
    EXPECT_FLOAT_EQ(b.V, 0.0f);
    EXPECT_FLOAT_EQ(b.width, 32.0f);
    EXPECT_FLOAT_EQ(b.height, 32.0f);
    EXPECT_FLOAT_EQ(b.offsetX, -3.0f);
    EXPECT_FLOAT_EQ(b.offsetY, 4.0f);
    EXPECT_EQ(b.xAdvance, 33);
    EXPECT_EQ(b.textureID, 0);
    EXPECT_TRUE(b.validDefinition);
    // The id 128512 is 0x1F600; its low 16 bits give letter 0xF600, found here by its x of 40.
    EXPECT_FLOAT_EQ(letterOf(*atlas, char16_t(0xF600)).U, 40.0f);

    FontLetterDefinition unknown;
    // Set to true beforehand so that the check below proves a failed lookup clears the flag.
    unknown.validDefinition = true;
    EXPECT_FALSE(atlas->findLetterDefinition(u'Z', unknown));
    EXPECT_FALSE(unknown.validDefinition);
}

TEST_F(FontFNTTest, EachLetterShowsItsOwnPartOfThePage) {
    FontFNT* font = writeAndCreate(quadrantFont());
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = keep(font->buildFontAtlas());
    ASSERT_NE(atlas, nullptr);
    const struct {
        char16_t letter;
        Color4B color;
    } cases[] = {{u'A', renderer_test::kRed},
                 {u'B', renderer_test::kGreen},
                 {u'C', renderer_test::kBlue},
                 {u'V', renderer_test::kWhite}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.letter));
        drawLetter(*atlas, letterOf(*atlas, c.letter));
        // The 32 x 32 letter is centred on (200, 200): its middle and corners show one colour.
        for (const Vec2& p : {Vec2(200, 200), Vec2(186, 186), Vec2(213, 213), Vec2(186, 213)}) {
            EXPECT_TRUE(renderer_test::colorNear(at(int(p.x), int(p.y)), c.color)) << p.x << "," << p.y;
        }
        // The letter reaches from 184 to 216 around its centre, so 220 lies just outside and must
        // still show the background.
        EXPECT_TRUE(renderer_test::colorNear(at(200, 220), renderer_test::kBlack));
    }
}

TEST_F(FontFNTTest, AtContentScaleFactorTwoPlacesArePointsAndMetricsStayPixels) {
    director->setContentScaleFactor(2.0f);
    FontSpec font;
    // Worked through at factor 2: U is 64 / 2 plus the image offset 10 / 2, which is 37; V is 10 /
    // 2 + 6 / 2 = 8; the size 20 x 30 becomes 10 x 15. Offsets, advance and line height are not
    // divided.
    font.chars = {{65, 64, 10, 20, 30, 3, -4, 22}};
    writeText("hd.fnt", textForm(font));
    // The page is 128 pixels wide because this letter spans x from 64 to 84, beyond the edge of
    // the usual 64-pixel page.
    writeImage("font.png", 128, 64, font_files_test::quadrantColor);
    FontFNT* fnt = FontFNT::create("hd.fnt", Vec2(10, 6));
    ASSERT_NE(fnt, nullptr);
    EXPECT_EQ(fnt->getImageOffset(), Vec2(5, 3));
    FontAtlas* atlas = keep(fnt->buildFontAtlas());
    ASSERT_NE(atlas, nullptr);

    const FontLetterDefinition a = letterOf(*atlas, u'A');
    EXPECT_FLOAT_EQ(a.U, 32.0f + 5.0f);
    EXPECT_FLOAT_EQ(a.V, 5.0f + 3.0f);
    EXPECT_FLOAT_EQ(a.width, 10.0f);
    EXPECT_FLOAT_EQ(a.height, 15.0f);
    EXPECT_FLOAT_EQ(a.offsetX, 3.0f);
    EXPECT_FLOAT_EQ(a.offsetY, -4.0f);
    EXPECT_EQ(a.xAdvance, 22);
    EXPECT_FLOAT_EQ(atlas->getLineHeight(), 32.0f);  // pixels
}

TEST_F(FontFNTTest, KerningsGiveWhatEachLetterAddsAfterThePreviousOne) {
    FontFNT* font = writeAndCreate(quadrantFont());
    ASSERT_NE(font, nullptr);
    const struct {
        std::u16string text;
        // Entry i is the kerning between letter i - 1 and letter i, so the first is 0. For "VAV"
        // that gives 0, then -3 for V,A and -4 for A,V.
        std::vector<int> kernings;  // empty: null
    } cases[] = {
        {u"", {}}, {u"A", {0}}, {u"AV", {0, -4}}, {u"VAV", {0, -3, -4}}, {u"ABC", {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        // Starts at -1 so that the empty text, which gives a null array, must still set the count
        // to 0.
        int count = -1;
        std::unique_ptr<int[]> kernings = font->getKerningsForText(c.text, count);
        EXPECT_EQ(count, static_cast<int>(c.text.size()));
        if (c.kernings.empty()) {
            EXPECT_EQ(kernings, nullptr);
            continue;
        }
        ASSERT_NE(kernings, nullptr);
        EXPECT_EQ(std::vector<int>(kernings.get(), kernings.get() + count), c.kernings);
    }
    EXPECT_EQ(font->getPairKerning(u'A', u'V'), -4);
    EXPECT_EQ(font->getPairKerning(u'V', u'V'), 0);
}

TEST_F(FontFNTTest, IdsBeyondSixteenBitsShareTheLettersOfTheirLowBits) {
    FontSpec font = quadrantFont();
    // The low 16 bits of 0x10041 are 0x41, 'A', and those of 0x20056 are 0x56, 'V'.
    font.chars.push_back({0x10041, 32, 32, 32, 32, 0, 0, 7});  // after 'A': its letter replaces A's
    font.kernings = {{0x10041, 0x20056, 5}};                   // stored under the pair A, V
    writeText("wide.fnt", binaryForm(font));
    writeQuadrants("font.png");
    FontFNT* fnt = FontFNT::create("wide.fnt");
    ASSERT_NE(fnt, nullptr);
    FontAtlas* atlas = keep(fnt->buildFontAtlas());
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(letterOf(*atlas, u'A').xAdvance, 7);
    // A's own rectangle starts at y 0, so 32 shows that the whole definition was replaced and not
    // just its advance.
    EXPECT_FLOAT_EQ(letterOf(*atlas, u'A').V, 32.0f);
    EXPECT_EQ(fnt->getPairKerning(u'A', u'V'), 5);
}

TEST_F(FontFNTTest, WithoutCharactersOrLineHeightTheFontBuildsNoAtlas) {
    FontSpec empty;
    FontSpec flat = quadrantFont();
    flat.lineHeight = 0;
    for (const FontSpec& spec : {empty, flat}) {
        // Both rounds write font.fnt, and without the purge the second would get the first round's
        // cached description.
        BMFontConfiguration::purgeCache();
        FontFNT* font = writeAndCreate(spec);
        // The font itself can be created in both cases; only building the atlas fails.
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->buildFontAtlas(), nullptr);
    }
}

TEST_F(FontFNTTest, AMissingPageImageGivesNoFont) {
    // The description is valid, but font.png is deliberately not written. The second file has no
    // page line at all, and gets a different message.
    writeText("font.fnt", textForm(quadrantFont()));
    writeText("pageless.fnt",
              "common lineHeight=10\nchar id=65 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1\n");
    LogCapture log;
    EXPECT_EQ(FontFNT::create("font.fnt"), nullptr);
    EXPECT_TRUE(log.contains("its page image \"font.png\" cannot be loaded")) << log.text();
    EXPECT_EQ(FontFNT::create("pageless.fnt"), nullptr);
    EXPECT_TRUE(log.contains("\"pageless.fnt\" names no page image")) << log.text();
}

TEST_F(FontFNTTest, LettersOutsideThePageAreLeftOutWithALogLine) {
    writeQuadrants("font.png");
    writeText("font.fnt",
              "common lineHeight=32\n"
              "page id=0 file=\"font.png\"\n"
              "char id=65 x=0 y=0 width=64 height=64 xoffset=0 yoffset=0 xadvance=1\n"
              "char id=66 x=60 y=0 width=10 height=10 xoffset=0 yoffset=0 xadvance=1\n"
              "char id=67 x=-1 y=0 width=10 height=10 xoffset=0 yoffset=0 xadvance=1\n"
              "char id=68 x=0 y=0 width=10 height=nan xoffset=0 yoffset=0 xadvance=1\n"
              "char id=69 x=0 y=60 width=1 height=5 xoffset=0 yoffset=0 xadvance=1\n");
    FontFNT* font = FontFNT::create("font.fnt");
    ASSERT_NE(font, nullptr);
    // Capturing starts after create, so the message must come from building the atlas. It is one
    // line with a count, not one for each letter.
    LogCapture log;
    FontAtlas* atlas = keep(font->buildFontAtlas());
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLetterCount(), 1u);
    FontLetterDefinition letter;
    EXPECT_TRUE(atlas->findLetterDefinition(u'A', letter));
    for (char16_t outside : {u'B', u'C', u'D', u'E'})
        EXPECT_FALSE(atlas->findLetterDefinition(outside, letter));
    EXPECT_TRUE(log.contains("bitmap font \"font.fnt\": 4 characters lie outside their 64x64 page image"))
        << log.text();
}

}  // namespace
}  // namespace bolt
