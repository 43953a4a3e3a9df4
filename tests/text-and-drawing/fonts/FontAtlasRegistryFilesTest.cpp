/*
 * Exercises the registry with atlases cut from font files and images written for each test. A get
 * builds an atlas on first use and stores it under a key; a later get with the same key returns
 * the same pointer and adds a reference. Each get therefore needs one release, and the fixture
 * compares the atlas count before and after the test to catch a missing one.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/foundation/Value.h"
#include "bolt/text-and-drawing/FontAtlasRegistry.h"
#include "tests/text-and-drawing/bmfont/FontFilesTestSupport.h"

namespace bolt {
namespace {

using font_files_test::CharSpec;
using font_files_test::FontSpec;

// Bitmap fonts and character maps through the registry, with files in the test bundle.
class FontAtlasRegistryFilesTest : public font_files_test::FontFilesTest {
protected:
    void SetUp() override {
        FontFilesTest::SetUp();
        // The registry is static and shared by all tests in the process, so the check is against a
        // baseline and not zero.
        atlasesBefore = FontAtlasRegistry::getAtlasCount();
    }
    void TearDown() override {
        EXPECT_EQ(FontAtlasRegistry::getAtlasCount(), atlasesBefore);
        FontFilesTest::TearDown();
    }
    size_t atlasesBefore = 0;
};

TEST_F(FontAtlasRegistryFilesTest, ABitmapFontIsSharedWhateverTheOffset) {
    FontSpec font;
    font.chars = {CharSpec{65, 0, 0, 32, 32, 0, 0, 30}};
    writeText("font.fnt", font_files_test::textForm(font));
    writeQuadrants("font.png");

    FontAtlas* first = FontAtlasRegistry::getBMFontAtlas("font.fnt", Vec2(0, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FontAtlasRegistry::findAtlas("font.fnt_CUSTOM_0"), first);
    // The offset is not part of the key, so this finds the first atlas and (2, 3) has no effect.
    FontAtlas* second = FontAtlasRegistry::getBMFontAtlas("font.fnt", Vec2(2, 3));
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    FontLetterDefinition a;
    ASSERT_TRUE(second->findLetterDefinition(u'A', a));
    EXPECT_EQ(a.U, 0.0f);  // made with the first offset

    EXPECT_TRUE(FontAtlasRegistry::releaseAtlas(second));
    EXPECT_TRUE(FontAtlasRegistry::releaseAtlas(first));
    EXPECT_EQ(FontAtlasRegistry::findAtlas("font.fnt_CUSTOM_0"), nullptr);
}

TEST_F(FontAtlasRegistryFilesTest, CharacterMapsAreSharedByWhatCutsThem) {
    writeImage("cells.png", 128, 64, font_files_test::quadrantColor);
    ValueMap list;
    list["textureFilename"] = Value("cells.png");
    list["itemWidth"] = Value(16);
    list["itemHeight"] = Value(32);
    list["firstChar"] = Value(48);
    writePlist("cells.plist", list);

    FontAtlas* fromList = FontAtlasRegistry::getCharMapAtlas("cells.plist");
    ASSERT_NE(fromList, nullptr);
    EXPECT_EQ(FontAtlasRegistry::findAtlas("cells.plist_CUSTOM_0"), fromList);
    EXPECT_EQ(FontAtlasRegistry::getCharMapAtlas("cells.plist"), fromList);

    // Same image and same cut as the list, yet the key comes from the file name passed in, so this
    // is a separate atlas.
    FontAtlas* fromFile = FontAtlasRegistry::getCharMapAtlas("cells.png", 16, 32, 48);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_NE(fromFile, fromList);
    EXPECT_EQ(FontAtlasRegistry::getCharMapAtlas("cells.png", 16, 32, 48), fromFile);
    // Only the item width differs, 32 instead of 16, and that is enough for another key.
    FontAtlas* otherCut = FontAtlasRegistry::getCharMapAtlas("cells.png", 32, 32, 48);
    ASSERT_NE(otherCut, nullptr);
    EXPECT_NE(otherCut, fromFile);

    Texture2D* texture = textureOf("cells.png");
    ASSERT_NE(texture, nullptr);
    FontAtlas* fromTexture = FontAtlasRegistry::getCharMapAtlas(texture, 16, 32, 48);
    ASSERT_NE(fromTexture, nullptr);
    EXPECT_NE(fromTexture, fromFile);
    EXPECT_EQ(FontAtlasRegistry::getCharMapAtlas(texture, 16, 32, 48), fromTexture);

    // One entry per get above: two for the list, two for the file, one for the other cut and two
    // for the texture.
    for (FontAtlas* atlas : {fromList, fromList, fromFile, fromFile, otherCut, fromTexture, fromTexture}) {
        EXPECT_TRUE(FontAtlasRegistry::releaseAtlas(atlas));
    }
}

}  // namespace
}  // namespace bolt
