/*
 * Checks LabelAtlas, which draws text from an image cut into equal cells, picking the cell by a
 * character's distance from the first one. One test compares the drawn pixels and the quads with
 * the digit map, whose cells alternate in colour so that a neighbouring cell in the wrong place
 * shows up. The other takes a single label through failed initialisations, then through its
 * setters without an atlas, and at last through a successful initialisation.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/foundation/Value.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/text-and-drawing/LabelAtlas.h"
#include "tests/text-and-drawing/label/LabelTestSupport.h"

namespace bolt {
namespace label_atlas_legacy_test {

using namespace label_test;

// A plain function, as countPixels takes a function pointer, which also lets the loop below choose
// between this one and isBlue.
bool isGreen(const Color4B& c) {
    return c.g > 150 && c.r < 80 && c.b < 80;
}
bool isBlue(const Color4B& c) {
    return c.b > 150 && c.r < 80 && c.g < 80;
}

using LabelAtlasLegacyTest = LabelTest;

TEST_F(LabelAtlasLegacyTest, EachByteDrawsItsCellSideBySide) {
    // Cells of 16 x 32 for "0" to "9", alternately green and blue.
    LabelAtlas* label = LabelAtlas::create("0132", writeDigitMap(), 16, 32, '0');
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(100, 100);
    render(label);
    // The four cells share one texture and go out in a single draw.
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    const PixelBox lit = litBox();
    EXPECT_EQ(lit.left, 100);
    EXPECT_EQ(lit.right, 100 + 4 * 16 - 1);
    EXPECT_EQ(lit.bottom, 100);
    EXPECT_EQ(lit.top, 131);
    // Cells 0, 1, 3, 2: green, blue, blue, green.
    const bool green[] = {true, false, false, true};
    for (int i = 0; i < 4; ++i) {
        const int left = 100 + 16 * i;
        // The count leaves out a one-pixel border of the cell, so blending at the edges can't
        // disturb it: 14 columns by 30 rows, 420 pixels.
        EXPECT_EQ(countPixels(left + 1, 101, left + 14, 130, green[i] ? isGreen : isBlue), 14 * 30) << i;
    }

    // The colour goes on every quad; a shorter text draws fewer cells.
    label->setOpacityModifyRGB(false);
    label->setColor(Color3B(0, 0, 255));
    const ColorTexQuad* quads = label->getTextureAtlas()->editQuads();
    // Index 3 is the last of the four quads, and it has the colour before any new render.
    EXPECT_EQ(quads[3].tr.colors, Color4B(0, 0, 255, 255));
    label->setString("1");
    render(label);
    // One cell covers 100 to 115. Cell 1 is blue in the map, so the blue tint leaves it blue,
    // where a green cell would turn black.
    EXPECT_EQ(litBox().right, 100 + 15);
    EXPECT_EQ(countPixels(101, 101, 114, 130, isBlue), 14 * 30);
}

TEST_F(LabelAtlasLegacyTest, AMapWhoseImageFailsGivesNullAndAnUninitialisedLabelStaysHarmless) {
    // The file exists but does not decode, so the plist loads and the failure comes from the
    // image.
    writeText("maps/broken.png", "not an image at all");
    ValueMap list;
    list["textureFilename"] = Value("broken.png");
    list["itemWidth"] = Value(16);
    list["itemHeight"] = Value(32);
    // 48 is the code of '0', the first character passed directly in the calls below.
    list["firstChar"] = Value(48);
    writePlist("maps/broken.plist", list);
    EXPECT_EQ(LabelAtlas::create("12", "maps/broken.plist"), nullptr);
    EXPECT_EQ(LabelAtlas::create("12", "maps/broken.png", 16, 32, '0'), nullptr);

    LabelAtlas* label = LabelAtlas::create();
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->initWithString("12", "maps/broken.plist"));
    // The cast selects the overload that takes a texture.
    EXPECT_FALSE(label->initWithString("12", static_cast<Texture2D*>(nullptr), 16, 32, '0'));
    EXPECT_EQ(label->getTextureAtlas(), nullptr);

    // Without an atlas every operation keeps the text and builds nothing.
    label->setString("345");
    EXPECT_EQ(label->getString(), "345");
    EXPECT_EQ(label->getQuadsToDraw(), 0);
    label->updateAtlasValues();
    label->setColor(Color3B(255, 0, 0));
    label->setOpacity(100);
    label->setOpacityModifyRGB(true);
    label->setPosition(100, 100);
    render(label);
    EXPECT_EQ(renderer->getDrawCallCount(), 0);
    EXPECT_TRUE(litBox().empty());

    // A later good image makes it a working label with the text given then.
    ASSERT_TRUE(label->initWithString("01", writeDigitMap(), 16, 32, '0'));
    EXPECT_EQ(label->getString(), "01");
    // Two cells of 16 x 32 side by side; the "345" set earlier is gone.
    EXPECT_EQ(label->getContentSize(), Size(32, 32));
}

}  // namespace label_atlas_legacy_test
}  // namespace bolt
