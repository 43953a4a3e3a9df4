/*
 * Checks what an armature shows and where: the box and anchor derived from its bones, the bone
 * found at a point, the blend its skins end up with after a render, and the colour passed down to
 * a display. Each test registers solid-colour sprite frames, then a character or armature whose
 * displays name them, and then creates the armature by that name, so the order of these calls
 * matters. The results are read from the armature itself or from the node that a bone returns as
 * its display.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/editor-support/armature/display/DisplayManager.h"
#include "bolt/editor-support/armature/display/Skin.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/scene/sprites/Sprite.h"
#include "tests/editor-support/armature/display/DisplayTestSupport.h"
#include "tests/editor-support/armature/runtime/ArmatureRuntimeTestSupport.h"

namespace studio {
namespace armature_draw_test {

using armature_test::kFrame;
using armature_test::makeBoneData;
using armature_test::makeMovement;
using armature_test::makeTrack;
using bolt::renderer_test::kGreen;
using bolt::renderer_test::kRed;
using display_test::BoneSpec;
using display_test::spriteDisplay;

// Armatures whose bones show solid-colour sprite frames: their boxes, hit tests, colours and
// the blend functions their skins are drawn with.
using ArmatureDrawTest = display_test::DisplayTest;

TEST_F(ArmatureDrawTest, ContentSizeAndAnchorFollowTheBonesBoxes) {
    // The two sizes differ, and the arm sits at x = 100, so the union is lopsided in x and even in
    // y. It runs from (-20, -30) to (110, 30), which is 130 wide and 60 high.
    addFrame("body.png", kRed, 40, 60);
    addFrame("arm.png", kGreen, 20, 20);
    addCharacter("boxed", {BoneSpec{"body", "", 0, 0, {spriteDisplay("body.png")}},
                           BoneSpec{"arm", "body", 100, 0, {spriteDisplay("arm.png")}}});
    Armature* armature = Armature::create("boxed");
    ASSERT_NE(armature, nullptr);

    // Skins centred on their bones: (-20, -30) - (20, 30) and (90, -10) - (110, 10).
    EXPECT_FLOAT_EQ(armature->getContentSize().width, 130);
    EXPECT_FLOAT_EQ(armature->getContentSize().height, 60);
    // The offset is the distance from the box's lower left corner to the bones' origin. Divided by
    // the size it gives the anchor: 20 / 130 across and 30 / 60 = 0.5 up.
    EXPECT_FLOAT_EQ(armature->getOffsetPoints().x, 20);
    EXPECT_FLOAT_EQ(armature->getOffsetPoints().y, 30);
    EXPECT_FLOAT_EQ(armature->getAnchorPoint().x, 20.0f / 130.0f);
    EXPECT_FLOAT_EQ(armature->getAnchorPoint().y, 0.5f);
    EXPECT_FLOAT_EQ(armature->getAnchorPointInPoints().x, 20);
    EXPECT_FLOAT_EQ(armature->getAnchorPointInPoints().y, 30);
    // The anchor sits on the bones' origin: placing the armature places that origin.
    armature->setPosition(50, 60);
    // Elements 12 and 13 hold the matrix's translation. It equals the position, without the
    // anchor's (20, 30) taken off, because the bones are placed around the origin and not from the
    // box's corner.
    EXPECT_FLOAT_EQ(armature->getNodeToParentTransform().m[12], 50);
    EXPECT_FLOAT_EQ(armature->getNodeToParentTransform().m[13], 60);
    // The box does start at position minus offset: 50 - 20 = 30 and 60 - 30 = 30.
    EXPECT_TRUE(display_test::boxNear(armature->getBoundingBox(), bolt::Rect(30, 30, 130, 60), 1e-3f));

    // Nothing shown: the box is empty and the anchor stays as it was.
    Armature* empty = Armature::create();
    ASSERT_NE(empty, nullptr);
    // The two anchor values differ from each other and from zero, so a recomputed or reset anchor
    // would show up below.
    empty->setAnchorPoint(bolt::Vec2(0.5f, 0.25f));
    empty->updateOffsetPoint();
    EXPECT_FLOAT_EQ(empty->getAnchorPoint().x, 0.5f);
    EXPECT_FLOAT_EQ(empty->getAnchorPoint().y, 0.25f);
}

TEST_F(ArmatureDrawTest, TopmostBoneWinsTheHitTest) {
    addFrame("body.png", kRed);
    addFrame("arm.png", kGreen);
    addCharacter("stacked", {BoneSpec{"body", "", 0, 0, {spriteDisplay("body.png")}},
                             BoneSpec{"arm", "body", 0, 0, {spriteDisplay("arm.png")}}});
    Armature* armature = Armature::create("stacked");
    ASSERT_NE(armature, nullptr);
    Bone* body = armature->getBone("body");
    Bone* arm = armature->getBone("arm");
    // Hit areas: a child tagged 0 of each skin, 8 x 8, covering (-8, -8) - (0, 0).
    for (Bone* bone : {body, arm}) {
        bolt::Node* skin = bone->getDisplayRenderNode();
        ASSERT_NE(skin, nullptr);
        // The skin's own space starts at its lower left corner, (-4, -4) from the bone, and the
        // sprite is centred there, hence the area from (-8, -8) to (0, 0). The last argument is
        // the tag.
        skin->addChild(bolt::Sprite::createWithSpriteFrameName("body.png"), 0, 0);
    }
    // A plain node added last is passed over.
    armature->addChild(bolt::Node::create());

    EXPECT_EQ(armature->getBoneAtPoint(-2, -2), arm);  // the arm was added after its parent
    // Both hit areas end at 0, so (5, 5) lies outside them.
    EXPECT_EQ(armature->getBoneAtPoint(5, 5), nullptr);
    // Index -1 leaves the arm without a display, so the same point now falls through to the body
    // beneath it.
    arm->changeDisplayWithIndex(-1, true);
    EXPECT_EQ(armature->getBoneAtPoint(-2, -2), body);
}

TEST_F(ArmatureDrawTest, SkinsDrawWithTheBonesOrTheArmaturesBlend) {
    addFrame("body.png", kRed);
    addCharacter("blended", {BoneSpec{"body", "", 0, 0, {spriteDisplay("body.png")}}});
    Armature* armature = Armature::create("blended");
    ASSERT_NE(armature, nullptr);
    Bone* body = armature->getBone("body");
    auto* skin = dynamic_cast<Skin*>(body->getDisplayRenderNode());
    ASSERT_NE(skin, nullptr);
    // The first case below relies on this: its expected blend is the one for straight alpha.
    ASSERT_FALSE(skin->getTexture()->hasPremultipliedAlpha());

    struct Case {
        const char* what;
        bolt::BlendFunc armatureBlend;
        bolt::BlendFunc boneBlend;
        bolt::BlendFunc drawn;
    };
    // A bone or armature left at this value counts as having no blend of its own, which is why the
    // third case falls back to the armature's.
    const bolt::BlendFunc defaultBlend = bolt::BlendFunc::ALPHA_PREMULTIPLIED;
    const Case cases[] = {
        {"both default, straight alpha texture", defaultBlend, defaultBlend, bolt::BlendFunc::ALPHA_NON_PREMULTIPLIED},
        {"the bone's wins", bolt::BlendFunc::DISABLE, bolt::BlendFunc::ADDITIVE, bolt::BlendFunc::ADDITIVE},
        {"else the armature's", bolt::BlendFunc::DISABLE, defaultBlend, bolt::BlendFunc::DISABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both blends are set in every pass, so no case inherits one from the case before.
        armature->setBlendFunc(c.armatureBlend);
        body->setBlendFunc(c.boneBlend);
        // The skin's blend is read only after a render, since the test is about the one used for
        // drawing.
        render(armature);
        EXPECT_TRUE(skin->getBlendFunc() == c.drawn);
    }
}

TEST_F(ArmatureDrawTest, KeyFrameColourTintsTheDisplayUnderTheArmaturesColour) {
    addFrame("body.png", kRed);
    MovementBoneData* track = makeTrack("body", {{0, 0}, {10, 0}});
    // Both keys get the same colour, so blending between them changes nothing and the values are
    // exact at whichever frame they are read.
    for (FrameData* frame : track->frames) {
        frame->setColor(bolt::Color4B(255, 128, 0, 128));
        frame->hasColor = true;
    }
    armature_test::registerArmature(manager, "tinted", {makeBoneData("body", "")},
                                    {makeMovement({"glow", 10, 0, 10, true}, {track})});
    Armature* armature = Armature::create("tinted");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("glow", 0);
    armature->update(kFrame);
    bolt::Node* display = armature->getBone("body")->getDisplayRenderNode();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->getColor(), bolt::Color3B(255, 128, 0));
    EXPECT_EQ(display->getOpacity(), 128);

    // The armature's own colour and opacity pass through the bone.
    armature->setColor(bolt::Color3B(128, 255, 255));
    armature->setOpacity(128);
    // Channels multiply over 255: red 255 * 128 / 255 = 128, green 128 * 255 / 255 = 128, and blue
    // stays 0. Opacity works alike: 128 * 128 / 255 is 64 after rounding down. No update runs in
    // between, so the setters alone must carry the change to the display.
    EXPECT_EQ(display->getColor(), bolt::Color3B(128, 128, 0));
    EXPECT_EQ(display->getOpacity(), 64);
}

}  // namespace armature_draw_test
}  // namespace studio
