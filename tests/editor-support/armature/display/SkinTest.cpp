/*
 * Checks how a skin turns an armature transform into engine node properties and into the quad it
 * draws. Each test creates a skin, gives it a transform through setSkinTransform, then reads back
 * the skews or the corners. Where the quad matters, drawAlone must run first, because the corners
 * and the rendered pixels are read only after a transform update and a draw.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/director/Director.h"
#include "bolt/editor-support/armature/display/Skin.h"
#include "tests/editor-support/armature/display/DisplayTestSupport.h"

namespace studio {
namespace skin_tests {

using bolt::Vec3;

class SkinTest : public display_test::DisplayTest {
protected:
    // Draws the skin alone under an identity model-view, as an armature at the origin would.
    void drawAlone(Skin* skin) {
        renderer->clearFrame();
        // The push is matched by the pop below, so the director's stack is left as it was found
        // for the next draw in the same test.
        director->pushMatrix(bolt::Director::MatrixStackType::MODELVIEW);
        director->loadMatrix(bolt::Director::MatrixStackType::MODELVIEW, bolt::Mat4::IDENTITY);
        skin->updateTransform();
        skin->draw(renderer, bolt::Mat4::IDENTITY, 0);
        director->popMatrix(bolt::Director::MatrixStackType::MODELVIEW);
        renderer->drawAllQueues();
    }
};

TEST_F(SkinTest, SkewsInRadiansBecomeRotationSkewsInDegreesWithYTurnedTheOtherWay) {
    struct Case {
        float skewX, skewY, rotationX, rotationY;
    };
    const float halfPi = 1.5707964f;
    for (const Case& c : {Case{halfPi, 0, 90, 0}, Case{0, halfPi, 0, -90}, Case{-halfPi / 2, halfPi / 2, -45, -45}}) {
        Skin* skin = Skin::create();
        ASSERT_NE(skin, nullptr);
        BaseData values;
        values.skewX = c.skewX;
        values.skewY = c.skewY;
        skin->setSkinTransform(values);
        EXPECT_NEAR(skin->getRotationSkewX(), c.rotationX, 1e-3) << c.skewX;
        EXPECT_NEAR(skin->getRotationSkewY(), c.rotationY, 1e-3) << c.skewY;
        // The stored transform keeps its radians and sign; only the node's rotation skews are
        // converted.
        EXPECT_FLOAT_EQ(skin->getSkinTransform().skewY, c.skewY);
    }
}

TEST_F(SkinTest, QuadFollowsTheSkinTransformAndCollapsesWhileHidden) {
    addFrame("arm.png", bolt::renderer_test::kRed);
    Skin* skin = Skin::createWithSpriteFrameName("arm.png");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getDisplayName(), "arm.png");

    // 8 x 8 points scaled to 32 x 16 around (100, 60).
    BaseData values;
    values.x = 100;
    values.y = 60;
    values.scaleX = 4;
    values.scaleY = 2;
    skin->setSkinTransform(values);
    drawAlone(skin);
    // Half of 32 x 16 on each side of the centre: 100 - 16 = 84 and 60 - 8 = 52 here, 116 and 68
    // at the opposite corner.
    EXPECT_EQ(skin->getSkinQuad().bl.vertices, Vec3(84, 52, 0));
    EXPECT_EQ(skin->getSkinQuad().tr.vertices, Vec3(116, 68, 0));
    EXPECT_TRUE(display_test::boxNear(boxOf(bolt::renderer_test::kRed), bolt::Rect(84, 52, 32, 16)));

    skin->setVisible(false);
    drawAlone(skin);
    for (const bolt::ColorTexVertex& corner : {skin->getSkinQuad().bl, skin->getSkinQuad().br, skin->getSkinQuad().tl,
                                            skin->getSkinQuad().tr}) {
        EXPECT_EQ(corner.vertices, Vec3(0, 0, 0));
    }
    EXPECT_EQ(boxOf(bolt::renderer_test::kRed).size.width, 0);

    // Shown again, it comes back where the transform put it.
    skin->setVisible(true);
    drawAlone(skin);
    EXPECT_EQ(skin->getSkinQuad().tr.vertices, Vec3(116, 68, 0));
}

TEST_F(SkinTest, CreationFailsForAnUnknownFrameOrFile) {
    // Both factories answer null rather than handing back a skin without a picture.
    EXPECT_EQ(Skin::createWithSpriteFrameName("nowhere.png"), nullptr);
    EXPECT_EQ(Skin::create("nowhere.png"), nullptr);
}

}  // namespace skin_tests
}  // namespace studio
