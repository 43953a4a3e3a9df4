#include <gtest/gtest.h>

#include <string>

#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/Value.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/text-and-drawing/LabelAtlas.h"
#include "tests/text-and-drawing/label/LabelTestSupport.h"

namespace bolt {
namespace label_atlas_test {

using namespace label_test;

class LabelAtlasTest : public LabelTest {
protected:
    void TearDown() override {
        if (director) director->setDisplayStats(false);
        // The director gives its labels back through the table when it ends.
        LabelTest::TearDown();
        installStatsLabelHooks(StatsLabelHooks{});
    }
};

TEST_F(LabelAtlasTest, EachByteTakesItsCellCountedFromTheFirstCharacter) {
    writeImage("cells.png", 120, 256, [](int, int) { return renderer_test::kWhite; });
    LabelAtlas* label = LabelAtlas::create("2468", "cells.png", 12, 32, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getItemsPerRow(), 10);
    EXPECT_EQ(label->getContentSize(), Size(48, 32));
    const ColorTexQuad* quads = label->getTextureAtlas()->editQuads();
    for (int i = 0; i < 4; ++i) {
        const int cell = 2 + 2 * i;
        EXPECT_FLOAT_EQ(quads[i].tl.texCoords.u, cell * 12 / 120.0f) << i;
        EXPECT_FLOAT_EQ(quads[i].tl.texCoords.v, 0.0f) << i;
        EXPECT_FLOAT_EQ(quads[i].br.vertices.x, 12.0f * (i + 1)) << i;
        EXPECT_FLOAT_EQ(quads[i].tl.vertices.y, 32.0f) << i;
    }
    // A byte below the first character wraps: the space is cell 240, row 24 of 10 cells.
    label->setString(" ");
    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.u, 0.0f);
    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.v, 24 * 32 / 256.0f);

    label->setString("0123456789");
    const int64_t capacity = label->getTextureAtlas()->getQuadCapacity();
    EXPECT_GE(capacity, 10);
    label->setString("012");
    EXPECT_EQ(label->getTextureAtlas()->getQuadCapacity(), capacity);
    EXPECT_EQ(label->getQuadsToDraw(), 3);
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = -1, Label = '012'>");

    EXPECT_EQ(LabelAtlas::create("1", "no-such.png", 12, 32, '0'), nullptr);
    LabelAtlas* empty = LabelAtlas::create();
    ASSERT_NE(empty, nullptr);
    empty->setString("12");
    render(empty);
    EXPECT_EQ(renderer->getDrawCallCount(), 0);
}

TEST_F(LabelAtlasTest, APropertyListNamesTheImageBesideItAndItsCells) {
    writeImage("maps/cells.png", 120, 64, [](int, int) { return renderer_test::kWhite; });
    const auto list = [](const std::string& image) {
        ValueMap map;
        map["textureFilename"] = Value(image);
        map["itemWidth"] = Value(12);
        map["itemHeight"] = Value(32);
        map["firstChar"] = Value(48);
        return map;
    };
    writePlist("maps/good.plist", list("cells.png"));
    writePlist("maps/missing.plist", list("none.png"));
    writePlist("maps/climb.plist", list("../maps/cells.png"));
    LabelAtlas* label = LabelAtlas::create("12", "maps/good.plist");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFirstChar(), 48);
    EXPECT_EQ(label->getContentSize(), Size(24, 32));
    EXPECT_EQ(LabelAtlas::create("12", "maps/missing.plist"), nullptr);
    EXPECT_EQ(LabelAtlas::create("12", "maps/climb.plist"), nullptr);
    EXPECT_EQ(LabelAtlas::create("12", "maps/no-such.plist"), nullptr);
}

TEST_F(LabelAtlasTest, StatisticsLabelsDrawTheirTextsFromTheLibrarysOwnDigits) {
    LabelAtlas::installDirectorHooks();
    const StatsLabelHooks& hooks = statsLabelHooks();
    ASSERT_NE(hooks.create, nullptr);
    LabelAtlas* label = hooks.create("1", 1.0f);
    ASSERT_NE(label, nullptr);
    Texture2D* digits = director->getTextureCache()->getTextureForKey(LabelAtlas::kStatsDigitsKey);
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(label->getTexture(), digits);

    hooks.setPosition(label, Vec2(100, 100));
    label->setAnchorPoint(Vec2(0, 0));
    renderer->clearFrame();
    hooks.visit(label, renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    renderer->drawAllQueues();
    // "1": a 2-pixel stem at dot column 2 of the cell (x 5-6), 21 pixels tall and standing 2 pixels
    // above the foot of the cell, so lines 22 pixels apart never touch.
    const PixelBox lit = litBox();
    EXPECT_EQ(lit.top, 100 + 2 + 21 - 1);
    EXPECT_EQ(lit.bottom, 100 + 2);
    EXPECT_TRUE(renderer_test::colorNear(at(105, 115), renderer_test::kWhite));
    EXPECT_TRUE(renderer_test::colorNear(at(103, 112), renderer_test::kBlack));

    // Every statistics text shows something, and the space stays blank.
    hooks.setString(label, "GL verts: 12345");
    EXPECT_EQ(hooks.getString(label), "GL verts: 12345");
    renderer->clearFrame();
    hooks.visit(label, renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    renderer->drawAllQueues();
    for (int i = 0; i < 15; ++i) {
        const int left = 100 + 12 * i;
        const int lit = countPixels(left, 100, left + 11, 131, [](const Color4B& c) { return c.r > 128; });
        const bool space = i == 2 || i == 9;
        EXPECT_EQ(lit == 0, space) << i;
    }

    // At content scale 2 the label is drawn at half size, a point per image pixel.
    LabelAtlas* half = hooks.create("00", 2.0f);
    ASSERT_NE(half, nullptr);
    EXPECT_FLOAT_EQ(half->getScaleX(), 0.5f);

    hooks.release(label);
    hooks.release(half);
    hooks.discardDigitTexture(director->getTextureCache());
    EXPECT_EQ(director->getTextureCache()->getTextureForKey(LabelAtlas::kStatsDigitsKey), nullptr);
}

TEST_F(LabelAtlasTest, TheDirectorShowsItsStatisticsThroughTheLabels) {
    LabelAtlas::installDirectorHooks();
    director->setDisplayStats(true);
    // A change of content scale rebuilds the labels.
    director->setContentScaleFactor(2.0f);
    director->setContentScaleFactor(1.0f);
    ASSERT_NE(director->getTextureCache()->getTextureForKey(LabelAtlas::kStatsDigitsKey), nullptr);
    Scene* scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    director->pushScene(scene);
    director->drawScene();
    // Three lines of text at the bottom-left corner, 22 points apart.
    for (int line = 0; line < 3; ++line) {
        const int bottom = 22 * line;
        EXPECT_GT(countPixels(0, bottom, 200, bottom + 21, [](const Color4B& c) { return c.r > 128; }), 20)
            << line;
    }
    EXPECT_EQ(countPixels(300, 0, 500, 100, [](const Color4B& c) { return c.r > 128; }), 0);
}

// Content scales a script may set: the lines' spacing (22 points over the scale, in whole points)
// is worked out without an undefined conversion, and the labels are still made. A zero scale is
// refused by the director, which keeps the labels of the scale before.
TEST_F(LabelAtlasTest, StatisticsLabelsAtAContentScaleOfZeroOrTiny) {
    LabelAtlas::installDirectorHooks();
    director->setDisplayStats(true);
    for (float scale : {1e-30f, 0.0f, -0.0f, 1.0f}) {
        SCOPED_TRACE(scale);
        director->setContentScaleFactor(scale);
        EXPECT_NE(director->getTextureCache()->getTextureForKey(LabelAtlas::kStatsDigitsKey), nullptr);
    }
    Scene* scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    director->pushScene(scene);
    director->drawScene();
    EXPECT_GT(countPixels(0, 0, 200, 21, [](const Color4B& c) { return c.r > 128; }), 20);
}

}  // namespace label_atlas_test
}  // namespace bolt
