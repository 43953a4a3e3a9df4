/*
 * Builds character-map fonts from generated images and checks the atlas each one yields. Writers
 * put an image of coloured cells, and at times a list naming it, into the bundle.
 * FontCharMap::create then reads the list, image or texture, and buildFontAtlas turns the cells
 * into letter definitions. Tests look at those definitions directly or draw a letter and read
 * pixels back. Atlases pass through keep, so the fixture releases them in TearDown, after the test
 * body is done with them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/Value.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/text-and-drawing/FontAtlas.h"
#include "bolt/text-and-drawing/FontCharMap.h"
#include "tests/text-and-drawing/bmfont/FontFilesTestSupport.h"

namespace bolt {
namespace {

// Cell colour by cell index, so that a drawn cell tells which it is.
Color4B cellColor(int column, int row) {
    // Red steps by 15 per column and green by 150 per row, so column 15 of row 1 is (235, 190,
    // 90). A partial third row wraps in the cast, 340 becoming 84, and still differs from rows 0
    // and 1.
    return Color4B(static_cast<uint8_t>(10 + column * 15), static_cast<uint8_t>(40 + row * 150), 90, 255);
}

class FontCharMapTest : public font_files_test::FontFilesTest {
protected:
    // A width x height image of 16 x 32 pixel cells, each of its own colour.
    std::string writeCells(const std::string& relative, int width = 256, int height = 64) {
        // Integer division maps every pixel of a cell to the same indices: x 16 to 31 is column 1,
        // y 32 to 63 is row 1.
        return writeImage(relative, width, height, [](int x, int y) { return cellColor(x / 16, y / 32); });
    }

    // The sizes come in as Value, not int, so that a case can pass zero or a negative number or
    // erase the key afterwards. The image name is relative to the folder of the list.
    ValueMap charMapList(const std::string& image, const Value& width, const Value& height, int first) {
        ValueMap list;
        list["textureFilename"] = Value(image);
        list["itemWidth"] = width;
        list["itemHeight"] = height;
        list["firstChar"] = Value(first);
        return list;
    }

    // A letter that is not found fails the test here but still returns a definition, so the caller
    // goes on and may report further mismatches.
    static FontLetterDefinition letterOf(const FontAtlas& atlas, char16_t letter) {
        FontLetterDefinition definition;
        EXPECT_TRUE(atlas.findLetterDefinition(letter, definition)) << int(letter);
        return definition;
    }
};

TEST_F(FontCharMapTest, CellsHoldConsecutiveCodesRowByRowFromTheTopLeft) {
    writeCells("maps/digits.png");
    // The first code is 32 and there are 2 rows of 16 cells, so the map covers codes 32 to 63.
    writePlist("maps/digits.plist", charMapList("digits.png", Value(16), Value(32), 32));
    // At content scale factor 2 the same 256 x 64 image is 128 x 32 points, the cells 8 x 16 points.
    const struct {
        float scale;
        float cellWidth, cellHeight;
    } scales[] = {{1.0f, 16, 32}, {2.0f, 8, 16}};
    for (const auto& s : scales) {
        SCOPED_TRACE(s.scale);
        director->setContentScaleFactor(s.scale);
        FontCharMap* font = FontCharMap::create("maps/digits.plist");
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->getItemWidth(), int(s.cellWidth));
        FontAtlas* atlas = keep(font->buildFontAtlas());
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getLetterCount(), 32u);  // 2 rows of 16
        EXPECT_EQ(atlas->getPage(0), font->getTexture());
        EXPECT_FLOAT_EQ(atlas->getLineHeight(), s.cellHeight);
        // Nothing is left to prepare: the atlas already holds its 32 letters, among them the
        // exclamation mark, code 33.
        EXPECT_FALSE(atlas->prepareLetters(u"!"));

        // Code 47 is cell 47 - 32 = 15, the last of the first row; code 48 is cell 16 and starts
        // the second row.
        const FontLetterDefinition top = letterOf(*atlas, char16_t(47));
        EXPECT_FLOAT_EQ(top.U, 15 * s.cellWidth);
        EXPECT_FLOAT_EQ(top.V, 0.0f);
        const FontLetterDefinition second = letterOf(*atlas, char16_t(48));
        EXPECT_FLOAT_EQ(second.U, 0.0f);
        EXPECT_FLOAT_EQ(second.V, s.cellHeight);
        EXPECT_FLOAT_EQ(second.width, s.cellWidth);
        EXPECT_FLOAT_EQ(second.height, s.cellHeight);
        // The advance stays 16 at both scales, while the rectangle's width shrinks from 16 to 8
        // points.
        EXPECT_EQ(second.xAdvance, 16);  // pixels
        EXPECT_FLOAT_EQ(second.offsetX, 0.0f);
        EXPECT_TRUE(second.validDefinition);
        FontLetterDefinition none;
        // Codes 31 and 64 are the nearest neighbours of the range on either side.
        EXPECT_FALSE(atlas->findLetterDefinition(char16_t(31), none));
        EXPECT_FALSE(atlas->findLetterDefinition(char16_t(64), none));
    }
}

TEST_F(FontCharMapTest, EachLetterShowsItsOwnCell) {
    writeCells("cells.png");
    FontCharMap* font = FontCharMap::create("cells.png", 16, 32, 'A');
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = keep(font->buildFontAtlas());
    ASSERT_NE(atlas, nullptr);
    const struct {
        char16_t letter;
        int column, row;
    } cases[] = {{u'A', 0, 0}, {u'A' + 5, 5, 0}, {u'A' + 16, 0, 1}, {u'A' + 31, 15, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.letter));
        drawLetter(*atlas, letterOf(*atlas, c.letter));
        EXPECT_TRUE(renderer_test::colorNear(at(200, 200), cellColor(c.column, c.row)));
        // A 16 x 32 cell centred on (200, 200) covers x 192 to 208 and y 184 to 216. This pixel is
        // just inside a corner, and the next one lies 4 pixels past the right edge, where a
        // neighbouring cell would show if the rectangle were too wide.
        EXPECT_TRUE(renderer_test::colorNear(at(193, 185), cellColor(c.column, c.row)));
        EXPECT_TRUE(renderer_test::colorNear(at(212, 200), renderer_test::kBlack));
    }
}

TEST_F(FontCharMapTest, APartialColumnOrRowIsNotUsed) {
    writeCells("ragged.png", 250, 70);  // 15 whole columns, 2 whole rows
    FontCharMap* font = FontCharMap::create("ragged.png", 16, 32, 32);
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = keep(font->buildFontAtlas());
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLetterCount(), 30u);
    // With 15 usable columns, cell 15 wraps to the start of row 1. Counting the partial sixteenth
    // column would put it at U = 240 in row 0.
    const FontLetterDefinition wrapped = letterOf(*atlas, char16_t(32 + 15));
    EXPECT_FLOAT_EQ(wrapped.U, 0.0f);
    EXPECT_FLOAT_EQ(wrapped.V, 32.0f);
}

TEST_F(FontCharMapTest, CodesAreSixteenBitsAndLaterCellsReplaceEarlierOnes) {
    // 512 x 256 cells of one point: 131072 cells for 65536 letters. Cell 65536 (row 128) holds code
    // 65536, letter 0, and replaces cell 0.
    writeImage("many.png", 512, 256, [](int, int) { return renderer_test::kWhite; });
    Texture2D* texture = textureOf("many.png");
    ASSERT_NE(texture, nullptr);
    FontCharMap* font = FontCharMap::create(texture, 1, 1, 0);
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = keep(font->buildFontAtlas());
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLetterCount(), 65536u);
    const FontLetterDefinition zero = letterOf(*atlas, char16_t(0));
    EXPECT_FLOAT_EQ(zero.U, 0.0f);
    EXPECT_FLOAT_EQ(zero.V, 128.0f);
    // Code 0xFFFF is held by cells 65535 and 131071; the later one is column 511 of row 255.
    const FontLetterDefinition last = letterOf(*atlas, char16_t(0xFFFF));
    EXPECT_FLOAT_EQ(last.U, 511.0f);
    EXPECT_FLOAT_EQ(last.V, 255.0f);

    // A first character near the top of the 16-bit range wraps round to 0.
    FontCharMap* wrapping = FontCharMap::create(texture, 256, 128, 0xFFFF);
    ASSERT_NE(wrapping, nullptr);
    FontAtlas* small = keep(wrapping->buildFontAtlas());
    ASSERT_NE(small, nullptr);
    // The image splits into 2 x 2 cells. Cell 0 takes code 0xFFFF, and cell 1, at U = 256, takes
    // 0x10000, which is 0 in 16 bits.
    EXPECT_FLOAT_EQ(letterOf(*small, char16_t(0)).U, 256.0f);
}

TEST_F(FontCharMapTest, KerningIsZeroForEveryLetter) {
    writeCells("cells.png");
    FontCharMap* font = FontCharMap::create("cells.png", 16, 32, 32);
    ASSERT_NE(font, nullptr);
    // Starting from -1 shows that the call itself writes the count.
    int count = -1;
    std::unique_ptr<int[]> kernings = font->getKerningsForText(u"AVA!", count);
    ASSERT_EQ(count, 4);
    ASSERT_NE(kernings, nullptr);
    EXPECT_EQ(std::vector<int>(kernings.get(), kernings.get() + count), std::vector<int>(4, 0));
    // Empty text gives no array at all, so a caller must look at the count or the pointer before
    // reading.
    EXPECT_EQ(font->getKerningsForText(u"", count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(FontCharMapTest, UnusableListsAndSizesGiveNoFont) {
    writeCells("maps/cells.png");
    // This image exists one folder above the list, so the refusals below come from its path and
    // not from a missing file.
    writeCells("outside.png");
    const struct {
        const char* name;
        ValueMap list;
        const char* logged;  // null: refused without a log line
    } cases[] = {
        {"image climbing out", charMapList("../outside.png", Value(16), Value(32), 32), "leads outside"},
        {"absolute image", charMapList(folders.bundle + "outside.png", Value(16), Value(32), 32),
         "leads outside"},
        {"zero width", charMapList("cells.png", Value(0), Value(32), 32), "are empty"},
        {"negative height", charMapList("cells.png", Value(16), Value(-32), 32), "are empty"},
        {"missing width",
         [&] {
             ValueMap list = charMapList("cells.png", Value(16), Value(32), 32);
             list.erase("itemWidth");
             return list;
         }(),
         "are empty"},
        {"missing image", charMapList("gone.png", Value(16), Value(32), 32), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writePlist("maps/map.plist", c.list);
        // A fresh capture per case keeps one case's line from satisfying the next, since several
        // expect the same text.
        LogCapture log;
        EXPECT_EQ(FontCharMap::create("maps/map.plist"), nullptr);
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << log.text();
        }
    }
    EXPECT_EQ(FontCharMap::create("maps/missing.plist"), nullptr);
    EXPECT_EQ(FontCharMap::create("gone.png", 16, 32, 32), nullptr);
    Texture2D* texture = textureOf("outside.png");
    ASSERT_NE(texture, nullptr);
    // The texture is valid here, so only the cell size can be the reason for refusal; the last
    // call swaps that round.
    EXPECT_EQ(FontCharMap::create(texture, 0, 32, 32), nullptr);
    EXPECT_EQ(FontCharMap::create(texture, 16, -1, 32), nullptr);
    EXPECT_EQ(FontCharMap::create(nullptr, 16, 32, 32), nullptr);
}

TEST_F(FontCharMapTest, TheFontHoldsItsTextureUntilTheAtlasTakesIt) {
    writeCells("cells.png");
    FontCharMap* font = FontCharMap::create("cells.png", 16, 32, 32);
    ASSERT_NE(font, nullptr);
    // The retain keeps the font alive through the pool drain below. With the cache emptied as
    // well, the font's own reference is what must keep the texture.
    font->retain();
    textures->removeAllTextures();
    scene_test::drainAutoreleasePool();
    FontAtlas* atlas = keep(font->buildFontAtlas());
    // Released before the assertions so that a failing one cannot leak the font. From here on the
    // atlas has to keep the page alive by itself.
    font->release();
    ASSERT_NE(atlas, nullptr);
    ASSERT_NE(atlas->getPage(0), nullptr);
    EXPECT_EQ(atlas->getPage(0)->getPixelsWide(), 256);
    EXPECT_EQ(atlas->getLetterCount(), 32u);
}

}  // namespace
}  // namespace bolt
