/*
 * Builds small armatures from hand-made bone and movement data and checks how the bone tree is
 * created, posed, re-parented and taken apart. All but the first test register their data under a
 * name with the fixture's manager and then create the armature by that name. Time moves only when
 * a test calls update, so a state can be checked between two frames. Armatures and bones come from
 * the autorelease pool, so a test that drains the pool retains its armature first and releases it
 * at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bolt/editor-support/armature/display/DisplayManager.h"
#include "bolt/foundation/Log.h"
#include "tests/editor-support/armature/runtime/ArmatureRuntimeTestSupport.h"

namespace studio {
namespace armature_node_test {

using armature_test::kFrame;
using armature_test::makeBoneData;
using armature_test::makeMovement;
using armature_test::makeTrack;

using ArmatureTest = armature_test::ArmatureRuntimeTest;

// The fixture starts with a fresh manager, so data found under "new_armature" must have been
// registered by create() itself. The pointer comparisons check that the armature uses those very
// objects and not copies of them.
TEST_F(ArmatureTest, CreateWithoutNameMakesAnEmptyRegisteredArmature) {
    Armature* armature = Armature::create();
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getName(), "new_armature");
    EXPECT_TRUE(armature->getBoneDic().empty());
    EXPECT_TRUE(armature->getChildren().empty());
    ASSERT_NE(manager->getArmatureData("new_armature"), nullptr);
    EXPECT_EQ(armature->getArmatureData(), manager->getArmatureData("new_armature"));
    EXPECT_EQ(armature->getAnimation()->getAnimationData(), manager->getAnimationData("new_armature"));
    EXPECT_EQ(armature->getArmatureData()->name, "new_armature");

    // A name the manager does not hold gives no armature.
    EXPECT_EQ(Armature::create("missing"), nullptr);
}

TEST_F(ArmatureTest, ParentsAreBuiltBeforeTheirChildren) {
    // A chain of ten bones, so that the bone map lists some child before its parent, and two
    // bones naming each other as parents, as a broken file may.
    std::vector<BoneData*> bones;
    // b0 has no parent and b1 to b9 each name the bone before them, so one bone built too early
    // breaks the order checked below.
    for (int i = 0; i < 10; ++i) {
        bones.push_back(makeBoneData("b" + std::to_string(i), i == 0 ? "" : "b" + std::to_string(i - 1)));
    }
    bones.push_back(makeBoneData("x", "y"));
    bones.push_back(makeBoneData("y", "x"));
    armature_test::registerArmature(manager, "chain", bones,
                                    {makeMovement({"idle", 10, 0, 10, true}, {makeTrack("b3", {{0, 0}})})});
    Armature* armature = Armature::create("chain");
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getBoneDic().size(), 12);
    EXPECT_EQ(armature->getChildren().size(), 12u);

    // The position in the child list stands for the build order. A bone that is not in the list
    // gives the list's size, since std::find then returns end().
    auto childIndex = [armature](Bone* bone) {
        const auto& children = armature->getChildren();
        return std::find(children.begin(), children.end(), bone) - children.begin();
    };
    for (int i = 1; i < 10; ++i) {
        Bone* bone = armature->getBone("b" + std::to_string(i));
        Bone* parent = armature->getBone("b" + std::to_string(i - 1));
        ASSERT_NE(bone, nullptr);
        EXPECT_EQ(bone->getParentBone(), parent) << i;
        EXPECT_LT(childIndex(parent), childIndex(bone)) << i;
    }
    // The cycle is broken where it was entered: one of the two is a root bone.
    Bone* x = armature->getBone("x");
    Bone* y = armature->getBone("y");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    EXPECT_TRUE(x->getParentBone() == y || y->getParentBone() == x);
    // The roots are b0 and one of x and y. An unbroken cycle would leave only b0, and cutting both
    // links would give three. Which of x and y becomes the root depends on the one entered first,
    // so the test accepts either.
    EXPECT_EQ(armature->getRootBones().size(), 2);
    EXPECT_TRUE(armature->getRootBones().contains(armature->getBone("b0")));
}

// Creation alone poses the bones, without play() or update(). The two movements set different
// bones, which shows the one used: "first" puts the body at (12, 3), while "second" would put the
// arm's tween x at 50.
TEST_F(ArmatureTest, NewArmatureShowsTheFirstFrameOfItsFirstMovement) {
    armature_test::registerArmature(
        manager, "posed", {makeBoneData("body", ""), makeBoneData("arm", "body")},
        {makeMovement({"first", 10, 0, 10, true}, {makeTrack("body", {{0, 12, 3}, {10, 0}})}),
         makeMovement({"second", 10, 0, 10, true}, {makeTrack("arm", {{0, 50}})})});
    Armature* armature = Armature::create("posed");
    ASSERT_NE(armature, nullptr);
    EXPECT_FLOAT_EQ(armature->getBone("body")->getTweenData()->x, 12);
    EXPECT_FLOAT_EQ(armature->getBone("body")->getWorldInfo()->y, 3);
    // The arm has no track in the first movement: it keeps the defaults, under the body.
    EXPECT_FLOAT_EQ(armature->getBone("arm")->getTweenData()->x, 0);
    // The arm's own x of 0 under the body at 12 gives 12, so the world values are already composed
    // through the parent.
    EXPECT_FLOAT_EQ(armature->getBone("arm")->getWorldInfo()->x, 12);
    // The pose comes from the movement's data only; no movement counts as playing until play() is
    // called.
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "");
    // The body shows its frame's display; the arm shows none until a frame chooses one.
    EXPECT_EQ(armature->getBone("body")->getDisplayManager()->getCurrentDisplayIndex(), 0);
    EXPECT_EQ(armature->getBone("arm")->getDisplayManager()->getCurrentDisplayIndex(), -1);
}

// An armature shown in a bone of another composes its bones with that bone: giving it another
// parent bone (or none) moves its bones on the next update, though no tween wrote anything.
TEST_F(ArmatureTest, BonesFollowANewParentBoneOnTheNextUpdate) {
    armature_test::registerArmature(manager, "posed", {makeBoneData("body", "")},
                                    {makeMovement({"first", 10, 0, 10, true}, {makeTrack("body", {{0, 12, 3}})})});
    Armature* armature = Armature::create("posed");
    ASSERT_NE(armature, nullptr);
    // The holder belongs to no armature, so nothing updates it. The test does it by hand, to have
    // (100, 40) in its world info before the armature's bones are composed with it.
    Bone* holder = Bone::create("holder");
    holder->getTweenData()->x = 100;
    holder->getTweenData()->y = 40;
    holder->update(0);
    armature->update(0);
    Bone* body = armature->getBone("body");
    ASSERT_FLOAT_EQ(body->getWorldInfo()->x, 12);

    // Under the holder the body lands at (100 + 12, 40 + 3) = (112, 43), and without it back at
    // (12, 3). The last case attaches the same holder again, so a change must be noticed after a
    // detach too.
    const struct {
        Bone* parent;
        float x, y;
    } cases[] = {{holder, 112, 43}, {nullptr, 12, 3}, {holder, 112, 43}};
    for (const auto& c : cases) {
        armature->setParentBone(c.parent);
        armature->update(0);
        EXPECT_FLOAT_EQ(body->getWorldInfo()->x, c.x) << (c.parent ? "under the holder" : "on its own");
        EXPECT_FLOAT_EQ(body->getWorldInfo()->y, c.y) << (c.parent ? "under the holder" : "on its own");
        // Elements 12 and 13 of the column-major matrix hold the translation, so the matrix must
        // agree with the world info.
        EXPECT_FLOAT_EQ(body->getNodeToArmatureTransform().m[12], c.x);
    }
    armature->setParentBone(nullptr);
}

TEST_F(ArmatureTest, ChangeBoneParentMovesDetachesAndRefusesCycles) {
    armature_test::registerArmature(
        manager, "hero3", {makeBoneData("body", ""), makeBoneData("arm", "body"), makeBoneData("hand", "arm")},
        {makeMovement({"idle", 10, 0, 10, true}, {makeTrack("body", {{0, 0}})})});
    Armature* armature = Armature::create("hero3");
    ASSERT_NE(armature, nullptr);
    Bone* body = armature->getBone("body");
    Bone* arm = armature->getBone("arm");
    Bone* hand = armature->getBone("hand");

    // Under the body directly.
    armature->changeBoneParent(hand, "body");
    EXPECT_EQ(hand->getParentBone(), body);
    // The hand must also leave its old parent's list, or it would be reached through two parents.
    EXPECT_TRUE(arm->getChildBones().empty());

    // The body under its own descendant: refused with a warning, nothing changes.
    {
        bolt::LogCapture log;
        armature->changeBoneParent(body, "hand");
        EXPECT_TRUE(log.contains("warning: Armature: bone \"body\" cannot become a child of its own descendant"))
            << log.text();
    }
    EXPECT_EQ(body->getParentBone(), nullptr);
    EXPECT_TRUE(armature->getRootBones().contains(body));

    // A parent name the armature does not know makes a root bone.
    armature->changeBoneParent(arm, "nobody");
    EXPECT_EQ(arm->getParentBone(), nullptr);
    EXPECT_TRUE(armature->getRootBones().contains(arm));

    // An empty name only detaches: neither child nor root, no longer updated.
    armature->changeBoneParent(hand, "");
    EXPECT_EQ(hand->getParentBone(), nullptr);
    EXPECT_FALSE(armature->getRootBones().contains(hand));
    // Both former children are gone from the body: the arm became a root above, and the hand has
    // just been detached.
    EXPECT_EQ(body->getChildBones().size(), 0);
    // An update clears the dirty flag of a bone it reaches. The flag still being set afterwards
    // proves that the detached hand was skipped, although the armature still finds it by name.
    hand->setTransformDirty(true);
    armature->update(kFrame);
    EXPECT_TRUE(hand->isTransformDirty());
    EXPECT_EQ(armature->getBone("hand"), hand);
}

TEST_F(ArmatureTest, MovingTheArmatureIsDirtyForExactlyOneUpdate) {
    armature_test::registerArmature(manager, "mover", {makeBoneData("body", "")},
                                    {makeMovement({"idle", 10, 0, 10, true}, {makeTrack("body", {{0, 0}})})});
    Armature* armature = Armature::create("mover");
    ASSERT_NE(armature, nullptr);
    // A new armature may start out dirty. Computing the transform and updating once uses that up,
    // so that the flag seen later comes from setPosition alone.
    armature->getNodeToParentTransform();
    armature->update(kFrame);
    EXPECT_FALSE(armature->getArmatureTransformDirty());

    armature->setPosition(30, 40);
    // Drawing computes the transform, which tells the bones' next update.
    armature->getNodeToParentTransform();
    EXPECT_TRUE(armature->getArmatureTransformDirty());
    armature->update(kFrame);
    EXPECT_FALSE(armature->getArmatureTransformDirty());
    // The position has not changed since the last call, so asking for the transform again must not
    // raise the flag a second time.
    armature->getNodeToParentTransform();
    armature->update(kFrame);
    EXPECT_FALSE(armature->getArmatureTransformDirty());
}

TEST_F(ArmatureTest, LiveArmatureKeepsTheDataTheManagerDrops) {
    armature_test::registerArmature(
        manager, "kept", {makeBoneData("body", ""), makeBoneData("arm", "body")},
        {makeMovement({"walk", 20, 0, 20, true}, {makeTrack("body", {{0, 0}, {10, 100}, {20, 0}}),
                                                  makeTrack("arm", {{0, 0}, {20, 50}})})});
    Armature* armature = Armature::create("kept");
    ASSERT_NE(armature, nullptr);
    // Without this reference, draining the pool below would free the armature along with the data
    // it is meant to keep alive.
    armature->retain();
    manager->removeArmatureData("kept");
    manager->removeAnimationData("kept");
    drainAutoreleasePool();

    EXPECT_EQ(armature->getArmatureData()->name, "kept");
    // Playing needs the movement data and its key frames, not just the armature's name. Thirty
    // steps run past the 20 frames of "walk", so the data is still read after the manager has
    // dropped it.
    armature->getAnimation()->play("walk", 5);
    step(armature, 30);
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "walk");
    EXPECT_EQ(armature->getBone("arm")->getBoneData()->parentName, "body");
    armature->release();
}

TEST_F(ArmatureTest, RemovedBoneIsNoLongerAnimated) {
    armature_test::registerArmature(
        manager, "removal", {makeBoneData("body", ""), makeBoneData("arm", "body"), makeBoneData("hand", "arm")},
        {makeMovement({"walk", 20, 0, 20, true},
                      {makeTrack("body", {{0, 0}, {20, 10}}), makeTrack("arm", {{0, 0}, {20, 10}}),
                       makeTrack("hand", {{0, 0}, {20, 10}})})});
    Armature* armature = Armature::create("removal");
    ASSERT_NE(armature, nullptr);
    armature->retain();
    // Playing before the removal puts the arm's tween in the animation's list, so removeBone has
    // something to take out.
    armature->getAnimation()->play("walk", 0);
    Bone* arm = armature->getBone("arm");
    Bone* hand = armature->getBone("hand");
    // Fetched while the arm is still in the armature; afterwards it serves only as an address to
    // look for in the tween list.
    Tween* armTween = arm->getTween();

    armature->removeBone(arm, true);
    EXPECT_EQ(armature->getBone("arm"), nullptr);
    EXPECT_TRUE(armature->getBone("body")->getChildBones().empty());
    EXPECT_FALSE(armature->getAnimation()->getTweenList().contains(armTween));
    // With recursion the hand left the arm too; it stays in the armature, detached.
    EXPECT_EQ(hand->getParentBone(), nullptr);
    drainAutoreleasePool();  // the arm is gone now

    // The arm has been freed, so a tween of it left in the list would be used after its end here.
    // Both plain stepping and a jump to another frame are tried.
    step(armature, 30);
    armature->getAnimation()->gotoAndPlay(3);
    step(armature, 3);
    // The tweens left are those of the body and the hand. The hand is detached from the tree but
    // still belongs to the armature and has a track in "walk".
    EXPECT_EQ(armature->getAnimation()->getTweenList().size(), 2);
    armature->release();
}

TEST_F(ArmatureTest, BonesOfAnotherArmatureAreLeftAlone) {
    armature_test::registerArmature(manager, "one", {makeBoneData("body", ""), makeBoneData("arm", "body")},
                                    {makeMovement({"idle", 10, 0, 10, true}, {makeTrack("body", {{0, 0}})})});
    Armature* first = Armature::create("one");
    Armature* second = Armature::create("one");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Bone* arm = first->getBone("arm");

    // Both armatures have a bone called "arm", so a check by name alone would hit the wrong one.
    // Each of these calls gets the first armature's arm and must change neither armature.
    second->removeBone(arm, true);
    second->changeBoneParent(arm, "");
    second->addBone(arm, "body");
    EXPECT_EQ(arm->getArmature(), first);
    EXPECT_EQ(arm->getParent(), first);
    EXPECT_EQ(arm->getParentBone(), first->getBone("body"));
    EXPECT_NE(second->getBone("arm"), arm);
    EXPECT_EQ(second->getChildren().size(), 2u);
}

}  // namespace armature_node_test
}  // namespace studio
