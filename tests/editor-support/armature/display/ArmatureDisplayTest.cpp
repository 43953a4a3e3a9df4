#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bolt/editor-support/armature/display/ColliderDetector.h"
#include "bolt/editor-support/armature/display/DecorativeDisplay.h"
#include "bolt/editor-support/armature/display/DisplayManager.h"
#include "bolt/editor-support/armature/display/Skin.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/armature/runtime/Bone.h"
#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/director/Scheduler.h"
#include "bolt/effects/particles/ParticleSystemQuad.h"
#include "bolt/foundation/WeakRef.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/actions/ActionTransformRotate.h"
#include "bolt/scene/actions/Repeat.h"
#include "tests/editor-support/armature/display/DisplayTestSupport.h"
#include "tests/effects/particles/ParticleTestSupport.h"

namespace studio {
namespace armature_display_tests {

using bolt::Rect;
using bolt::Vec2;
using bolt::renderer_test::kBlue;
using bolt::renderer_test::kGreen;
using bolt::renderer_test::kRed;
using display_test::armatureDisplay;
using display_test::boxNear;
using display_test::particleDisplay;
using display_test::spriteDisplay;

// A knight: a red 20 x 20 body at the origin, and a green 10 x 10 arm whose bone sits 40 to the
// right of the body and whose skin sits 10 further; the arm's second display is a sword armature
// (one blue 6 x 6 blade).
class ArmatureDisplayTest : public display_test::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        if (HasFatalFailure()) return;
        addFrame("body.png", kRed, 20, 20);
        addFrame("arm.png", kGreen, 10, 10);
        addFrame("blade.png", kBlue, 6, 6);
        addCharacter("sword", {{"blade", "", 0, 0, {spriteDisplay("blade.png")}}});
        addCharacter("knight", {{"body", "", 0, 0, {spriteDisplay("body.png")}},
                                {"arm", "body", 40, 0, {spriteDisplay("arm.png", 10, 0), armatureDisplay("sword")}}});
    }

    Armature* knightAt(float x, float y) { return armatureAt("knight", x, y); }
};

TEST_F(ArmatureDisplayTest, SkinsDrawWhereTheirBonesPlaceThem) {
    Armature* knight = knightAt(300, 200);
    ASSERT_NE(knight, nullptr);
    render(knight);
    EXPECT_TRUE(boxNear(boxOf(kRed), Rect(290, 190, 20, 20)));
    EXPECT_TRUE(boxNear(boxOf(kGreen), Rect(345, 195, 10, 10)));

    // The arm's bone moves up 30: its skin follows once the bone has been updated.
    Bone* arm = knight->getBone("arm");
    ASSERT_NE(arm, nullptr);
    arm->setPosition(0, 30);
    arm->setTransformDirty(true);
    knight->update(0);
    render(knight);
    EXPECT_TRUE(boxNear(boxOf(kGreen), Rect(345, 225, 10, 10)));
    EXPECT_TRUE(boxNear(boxOf(kRed), Rect(290, 190, 20, 20)));

    // Hidden and shown again by the display manager, the skin keeps its place in the armature.
    arm->getDisplayManager()->setVisible(false);
    render(knight);
    EXPECT_EQ(boxOf(kGreen).size.width, 0);
    arm->getDisplayManager()->setVisible(true);
    render(knight);
    EXPECT_TRUE(boxNear(boxOf(kGreen), Rect(345, 225, 10, 10)));
}

TEST_F(ArmatureDisplayTest, SkinFollowsItsBoneForReadersBeforeAnyDraw) {
    Armature* knight = knightAt(300, 200);
    ASSERT_NE(knight, nullptr);
    Bone* arm = knight->getBone("arm");
    ASSERT_NE(arm, nullptr);
    auto* skin = dynamic_cast<Skin*>(arm->getDisplayRenderNode());
    ASSERT_NE(skin, nullptr);

    // Updated, not drawn: what reads the skin's transform sees the bone's new place.
    arm->setPosition(0, 30);
    arm->setTransformDirty(true);
    knight->update(0);
    EXPECT_TRUE(boxNear(skin->getBoundingBox(), Rect(45, 25, 10, 10)));
    EXPECT_NEAR(skin->getNodeToWorldTransform().m[13], 200 + 25, 1e-3);

    // A skin the bone stops showing keeps the place the last update gave it.
    skin->retain();
    arm->setPosition(0, 60);
    arm->setTransformDirty(true);
    knight->update(0);
    arm->changeDisplayWithIndex(1, true);
    ASSERT_NE(arm->getDisplayRenderNode(), skin);
    EXPECT_TRUE(boxNear(skin->getBoundingBox(), Rect(45, 55, 10, 10)));
    skin->release();
}

TEST_F(ArmatureDisplayTest, ChildArmatureDisplayIsPlacedAndDrawnByItsBone) {
    Armature* knight = knightAt(300, 200);
    ASSERT_NE(knight, nullptr);
    Bone* arm = knight->getBone("arm");
    arm->changeDisplayWithIndex(1, true);
    Armature* sword = arm->getChildArmature();
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->getParentBone(), arm);
    EXPECT_EQ(arm->getDisplayRenderNodeType(), DISPLAY_ARMATURE);
    // The arm moves up 30: the sword, updated by the arm's bone, follows it.
    arm->setPosition(0, 30);
    arm->setTransformDirty(true);
    knight->update(0);
    render(knight);
    EXPECT_EQ(boxOf(kGreen).size.width, 0);
    // The blade at the arm bone, (40, 30) in the knight.
    EXPECT_TRUE(boxNear(boxOf(kBlue), Rect(337, 227, 6, 6)));

    arm->changeDisplayWithIndex(0, false);
    EXPECT_EQ(arm->getChildArmature(), nullptr);
    EXPECT_EQ(sword->getParentBone(), nullptr);
}

TEST_F(ArmatureDisplayTest, ColliderFollowsTheShownSpriteInTheArmaturesParentSpace) {
    addTextureData("body", 0.5f, 0.5f, {{Vec2(0, 0), Vec2(20, 0), Vec2(20, 20), Vec2(0, 20)}});
    Armature* knight = knightAt(300, 200);
    ASSERT_NE(knight, nullptr);
    Bone* body = knight->getBone("body");
    ColliderDetector* detector = body->getColliderDetector();
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(detector->getBone(), body);
    ASSERT_EQ(detector->getBodies().size(), 1);

    // The armature learns that it moved when it is drawn; its next update places the contour.
    render(knight);
    knight->update(0);
    const std::vector<Vec2>& vertices = detector->getBodies().at(0)->getTransformedVertices();
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(vertices[0], Vec2(300, 200));
    EXPECT_EQ(vertices[2], Vec2(320, 220));

    knight->setPosition(100, 50);
    render(knight);
    knight->update(0);
    EXPECT_EQ(vertices[0], Vec2(100, 50));
}

TEST_F(ArmatureDisplayTest, DisplaysOutlivingTheirBoneFindNoBone) {
    addTextureData("arm", 0.5f, 0.5f, {{Vec2(0, 0), Vec2(1, 0), Vec2(0, 1)}});
    Armature* knight = knightAt(300, 200);
    ASSERT_NE(knight, nullptr);
    knight->retain();
    Bone* arm = knight->getBone("arm");
    ASSERT_NE(arm, nullptr);
    Skin* skin = dynamic_cast<Skin*>(arm->getDisplayRenderNode());
    ASSERT_NE(skin, nullptr);
    ColliderDetector* detector = arm->getColliderDetector();
    ASSERT_NE(detector, nullptr);
    Armature* sword = dynamic_cast<Armature*>(arm->getDisplayManager()->getDisplayEntry(1)->getDisplay());
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->getParentBone(), arm);
    skin->retain();
    detector->retain();
    sword->retain();

    knight->removeBone(arm, true);
    bolt::scene_test::drainAutoreleasePool();
    EXPECT_EQ(skin->getBone(), nullptr);
    EXPECT_EQ(detector->getBone(), nullptr);
    EXPECT_EQ(sword->getParentBone(), nullptr);
    // Still usable: they work in their own space now.
    skin->updateArmatureTransform();
    skin->updateTransform();
    EXPECT_EQ(skin->getNodeToWorldTransform(), skin->getNodeToParentTransform());
    sword->update(0);

    skin->release();
    detector->release();
    sword->release();
    knight->release();
}

// A node a script gives a bone is no child of the armature, yet a part of the bone: it runs while
// the armature is on the stage (its actions move it, whichever display is shown), and it goes
// with the armature, or when another display takes its place or its entry goes, instead of living
// on for ever by its paused actions: it exits at once and is cleaned up at the end of the next
// scheduler step. A child armature is advanced by its bone and never runs of its own.
TEST_F(ArmatureDisplayTest, ANodeGivenToABoneRunsWithItAndGoesWithIt) {
    bolt::Node* stage = bolt::Node::create();
    stage->retain();
    stage->onEnter();
    bolt::ActionManager* actions = bolt::Director::getInstance()->getActionManager();
    const struct {
        const char* name;
        bool onStage;
        std::function<void(Armature*, Bone*)> end;
    } cases[] = {
        {"the armature taken off the stage", true, [stage](Armature* knight, Bone*) { stage->removeChild(knight, true); }},
        {"another node given in its place", true, [](Armature*, Bone* arm) { arm->addDisplay(bolt::Node::create(), 2); }},
        {"its display removed", true, [](Armature*, Bone* arm) { arm->removeDisplay(2); }},
        {"an armature never on the stage dropped", false, [](Armature*, Bone*) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Armature* knight = knightAt(300, 200);
        ASSERT_NE(knight, nullptr);
        Bone* arm = knight->getBone("arm");
        ASSERT_NE(arm, nullptr);
        bolt::Node* shown = bolt::Node::create();
        shown->runAction(bolt::RepeatForever::create(bolt::RotateBy::create(1.0f, 90.0f)));
        arm->addDisplay(shown, 2);
        arm->changeDisplayWithIndex(2, true);
        const bolt::WeakRef<bolt::Node> watched(shown);
        if (c.onStage) {
            stage->addChild(knight);
            EXPECT_TRUE(shown->isRunning());
            EXPECT_TRUE(arm->getDisplayManager()->getDisplayEntry(0)->getDisplay()->isRunning());
            EXPECT_FALSE(arm->getDisplayManager()->getDisplayEntry(1)->getDisplay()->isRunning());
            arm->changeDisplayWithIndex(0, true);
            for (int i = 0; i < 3; ++i) actions->update(0.25f);
            EXPECT_GT(shown->getRotation(), 0.0f);
        }
        c.end(knight, arm);
        if (c.onStage) EXPECT_FALSE(shown->isRunning());
        if (knight->getParent()) stage->removeChild(knight, true);
        bolt::Director::getInstance()->getScheduler()->runFrame(0.0f);
        if (c.onStage) EXPECT_EQ(shown->getNumberOfRunningActions(), 0);
        bolt::scene_test::drainAutoreleasePool();
        EXPECT_EQ(watched.get(), nullptr) << "the node outlived its part";
    }
    stage->onExit();
    stage->release();
}

// A director that ends or restarts before the step that would settle a display's owed cleanup
// settles it in its reset, after its scenes' cleanups: the node is not kept for good, with the
// scheduler whose queue held it, and its cleanup handler is heard while scripts still run.
TEST_F(ArmatureDisplayTest, ADirectorsResetCleansUpTheDisplaysStillOwed) {
    bolt::Node* stage = bolt::Node::create();
    stage->retain();
    stage->onEnter();
    Armature* knight = knightAt(300, 200);
    ASSERT_NE(knight, nullptr);
    Bone* arm = knight->getBone("arm");
    ASSERT_NE(arm, nullptr);
    bolt::Node* shown = bolt::Node::create();
    shown->runAction(bolt::RepeatForever::create(bolt::RotateBy::create(1.0f, 90.0f)));
    arm->addDisplay(shown, 2);
    arm->changeDisplayWithIndex(2, true);
    const bolt::WeakRef<bolt::Node> watched(shown);
    stage->addChild(knight);
    ASSERT_TRUE(shown->isRunning());
    arm->removeDisplay(2);
    EXPECT_FALSE(shown->isRunning());
    EXPECT_EQ(shown->getNumberOfRunningActions(), 1) << "cleaned up before its time";
    const int slot = static_cast<int>(bolt::DirectorResetSlot::OwedDisplayCleanups);
    bolt::runDirectorResetSteps(slot, slot + 1);
    ASSERT_NE(watched.get(), nullptr);
    EXPECT_EQ(shown->getNumberOfRunningActions(), 0) << "the reset left its cleanup owed";
    stage->removeChild(knight, true);
    bolt::scene_test::drainAutoreleasePool();
    EXPECT_EQ(watched.get(), nullptr) << "the node outlived the reset";
    stage->onExit();
    stage->release();
}

// A display is in one bone's list at a time: given to a second bone, it leaves the first one's
// list, whose entry stays, empty, and which shows nothing there any more; the skin, or the child
// armature, now belongs to the second bone. A part that runs goes on running with its actions
// when it moves between two bones on the stage, whatever becomes of the first one.
TEST_F(ArmatureDisplayTest, ADisplayGivenToAnotherBoneLeavesTheFirstOnesList) {
    const struct {
        const char* name;
        int index;  // the first arm's entry that shows it
        std::function<bolt::Node*(Bone*)> display;
    } cases[] = {
        {"the arm's skin", 0,
         [](Bone* arm) { return arm->getDisplayManager()->getDisplayEntry(0)->getDisplay(); }},
        {"the sword armature", 1,
         [](Bone* arm) { return arm->getDisplayManager()->getDisplayEntry(1)->getDisplay(); }},
        {"a node given to the arm", 2,
         [](Bone* arm) {
             bolt::Node* node = bolt::Node::create();
             arm->addDisplay(node, 2);
             return node;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Armature* first = knightAt(100, 100);
        Armature* second = knightAt(300, 100);
        ASSERT_TRUE(first && second);
        Bone* firstArm = first->getBone("arm");
        Bone* secondArm = second->getBone("arm");
        bolt::Node* display = c.display(firstArm);
        ASSERT_NE(display, nullptr);
        firstArm->changeDisplayWithIndex(c.index, true);
        ASSERT_EQ(firstArm->getDisplayRenderNode(), display);
        const ssize_t listed = firstArm->getDisplayManager()->getDecorativeDisplayList().size();

        secondArm->addDisplay(display, 2);
        secondArm->changeDisplayWithIndex(2, true);
        EXPECT_EQ(firstArm->getDisplayManager()->getDecorativeDisplayList().size(), listed);
        EXPECT_EQ(firstArm->getDisplayManager()->getDisplayEntry(c.index)->getDisplay(), nullptr);
        EXPECT_EQ(firstArm->getDisplayManager()->getCurrentDisplayIndex(), c.index);
        EXPECT_EQ(firstArm->getDisplayRenderNode(), nullptr) << "the first arm still shows it";
        EXPECT_EQ(firstArm->getChildArmature(), nullptr);
        EXPECT_EQ(secondArm->getDisplayRenderNode(), display);
        if (auto* skin = dynamic_cast<Skin*>(display)) EXPECT_EQ(skin->getBone(), secondArm);
        if (auto* sword = dynamic_cast<Armature*>(display)) {
            EXPECT_EQ(sword->getParentBone(), secondArm);
            EXPECT_EQ(secondArm->getChildArmature(), sword);
        }
    }

    bolt::Node* stage = bolt::Node::create();
    stage->retain();
    stage->onEnter();
    bolt::Scheduler* scheduler = bolt::Director::getInstance()->getScheduler();
    Armature* first = knightAt(100, 100);
    Armature* second = knightAt(300, 100);
    stage->addChild(first);
    stage->addChild(second);
    bolt::Node* hat = bolt::Node::create();
    hat->runAction(bolt::RepeatForever::create(bolt::RotateBy::create(1.0f, 90.0f)));
    first->getBone("arm")->addDisplay(hat, 2);
    ASSERT_TRUE(hat->isRunning());
    second->getBone("arm")->addDisplay(hat, 2);
    stage->removeChild(first, true);
    // The first step of an action only starts it.
    for (int i = 0; i < 2; ++i) scheduler->runFrame(0.25f);
    EXPECT_TRUE(hat->isRunning());
    EXPECT_EQ(hat->getNumberOfRunningActions(), 1);
    EXPECT_GT(hat->getRotation(), 0.0f);
    const bolt::WeakRef<bolt::Node> watched(hat);
    stage->removeChild(second, true);
    scheduler->runFrame(0.0f);
    bolt::scene_test::drainAutoreleasePool();
    EXPECT_EQ(watched.get(), nullptr) << "the hat outlived the bone that showed it last";
    stage->onExit();
    stage->release();
}

TEST_F(ArmatureDisplayTest, ArmatureShowingItselfIsNotBuiltForEver) {
    addCharacter("mirror", {{"frame", "", 0, 0, {armatureDisplay("mirror")}}});
    Armature* mirror = Armature::create("mirror");
    ASSERT_NE(mirror, nullptr);
    Bone* frame = mirror->getBone("frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getDisplayManager()->getDisplayEntry(0)->getDisplay(), nullptr);
    EXPECT_EQ(frame->getDisplayRenderNode(), nullptr);
}

// A spark list: 8-point particles of the image's colours, drawn opaque, that stand still for 2 s,
// 5 born per second, free in the world.
TEST_F(ArmatureDisplayTest, ParticleDisplayFollowsItsBonesPositionAndScaleButNotItsRotation) {
    writePng("fx/spark.png", 4, 4);
    bolt::ValueMap list = bolt::particle_test::gravityList();
    list["textureFileName"] = bolt::Value("spark.png");
    list["startParticleSize"] = bolt::Value(8.0f);
    list["finishParticleSize"] = bolt::Value(8.0f);
    list["blendFuncSource"] = bolt::Value(1);
    list["blendFuncDestination"] = bolt::Value(0);
    for (const char* channel : {"startColorRed", "startColorGreen", "startColorBlue", "startColorAlpha",
                                "finishColorRed", "finishColorGreen", "finishColorBlue", "finishColorAlpha"}) {
        list[channel] = bolt::Value(1.0f);
    }
    writePlist("fx/sparks.plist", list);
    addCharacter("mage", {{"staff", "", 0, 0, {particleDisplay("fx/sparks.plist"), particleDisplay("fx/none.plist")}}});

    Armature* mage = armatureAt("mage", 300, 200);
    ASSERT_NE(mage, nullptr);
    Bone* staff = mage->getBone("staff");
    ASSERT_NE(staff, nullptr);
    EXPECT_EQ(staff->getDisplayRenderNodeType(), DISPLAY_PARTICLE);
    auto* sparks = dynamic_cast<bolt::ParticleSystemQuad*>(staff->getDisplayRenderNode());
    ASSERT_NE(sparks, nullptr);
    // A list that cannot be read gives no system.
    EXPECT_EQ(staff->getDisplayManager()->getDisplayEntry(1)->getDisplay(), nullptr);

    staff->setPosition(30, 40);
    staff->setScaleX(2);
    staff->setScaleY(3);
    staff->setRotation(45);
    staff->setTransformDirty(true);
    render(mage);
    mage->update(0.5f);
    EXPECT_EQ(sparks->getPosition(), Vec2(30, 40));
    EXPECT_FLOAT_EQ(sparks->getScaleX(), 2);
    EXPECT_FLOAT_EQ(sparks->getScaleY(), 3);
    EXPECT_FLOAT_EQ(sparks->getRotationSkewX(), 0);
    EXPECT_FLOAT_EQ(sparks->getRotationSkewY(), 0);
    // Not a child of the armature, and not pointing at it once its step is over.
    EXPECT_EQ(sparks->getParent(), nullptr);
    ASSERT_GT(sparks->getParticleCount(), 0u);

    // Born at the bone's place in the world and drawn there.
    render(mage);
    const Rect lit = boxOfLit();
    EXPECT_GT(lit.size.width, 0);
    EXPECT_TRUE(lit.containsPoint(Vec2(330, 240))) << lit.origin.x << ", " << lit.origin.y;
    EXPECT_LT(lit.size.width, 40);

    // A system a script made and placed elsewhere leaves its parent when a bone takes it.
    bolt::ParticleSystemQuad* given = bolt::ParticleSystemQuad::create("fx/sparks.plist");
    ASSERT_NE(given, nullptr);
    bolt::Node* holder = bolt::Node::create();
    holder->addChild(given);
    staff->addDisplay(given, 1);
    EXPECT_EQ(given->getParent(), nullptr);
    EXPECT_EQ(holder->getChildrenCount(), 0);
    staff->changeDisplayWithIndex(1, false);
    EXPECT_EQ(staff->getDisplayRenderNode(), given);
    EXPECT_EQ(staff->getDisplayRenderNodeType(), DISPLAY_PARTICLE);
}

}  // namespace armature_display_tests
}  // namespace studio
