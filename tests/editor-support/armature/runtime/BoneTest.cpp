/*
 * Checks how a bone combines its tween data, its node's own properties and its parent's place into
 * world info, and how links to other bones and to the armature are made and undone. Two tests link
 * bare bones directly; the other two take a bone from a registered armature. Values written to
 * tween data reach the world info only through an update that finds the bone or its parent dirty.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/editor-support/armature/runtime/ArmatureRuntimeTestSupport.h"

namespace studio {
namespace bone_test {

using armature_test::kFrame;
using armature_test::makeBoneData;
using armature_test::makeMovement;
using armature_test::makeTrack;

// Half of pi: skews are in radians, while setRotation takes degrees.
constexpr float kQuarterTurn = 1.5707964f;

using BoneTest = armature_test::ArmatureRuntimeTest;

TEST_F(BoneTest, DataVersionDecidesWhetherRestValuesAreAdded) {
    struct Case {
        float version;
        float x, y, scale;
        int zOrder;
    };
    // The rest values are (10, 20), scale 2 and z order 2; the key frame has z order 5 and
    // otherwise its defaults. At 0.2 the key frame counts alone, giving z order 5. At 0.3 both
    // count, giving (10, 20), scale 2 and z order 2 + 5 = 7.
    for (const Case& c : {Case{0.2f, 0, 0, 1, 5}, Case{0.3f, 10, 20, 2, 7}}) {
        SCOPED_TRACE(c.version);
        const std::string name = "version" + std::to_string(c.version);
        BoneData* body = makeBoneData("body", "", 10, 20);
        body->scaleX = body->scaleY = 2;
        body->zOrder = 2;
        armature_test::KeyFrame key;
        key.zOrder = 5;
        armature_test::registerArmature(manager, name, {body},
                                        {makeMovement({"idle", 10, 0, 10, true}, {makeTrack("body", {key})})},
                                        c.version);
        Armature* armature = Armature::create(name);
        ASSERT_NE(armature, nullptr);
        armature->getAnimation()->play("idle", 0);
        const Bone* bone = armature->getBone("body");
        EXPECT_FLOAT_EQ(bone->getWorldInfo()->x, c.x);
        EXPECT_FLOAT_EQ(bone->getWorldInfo()->y, c.y);
        EXPECT_FLOAT_EQ(bone->getWorldInfo()->scaleX, c.scale);
        EXPECT_FLOAT_EQ(bone->getWorldInfo()->scaleY, c.scale);
        EXPECT_EQ(bone->getLocalZOrder(), c.zOrder);
    }
}

TEST_F(BoneTest, ChildComposesWithItsRotatedParent) {
    Bone* parent = Bone::create("parent");
    Bone* child = Bone::create("child");
    parent->addChildBone(child);
    // A quarter turn counter-clockwise, at (5, 0).
    parent->getTweenData()->x = 5;
    parent->getTweenData()->skewX = -kQuarterTurn;
    parent->getTweenData()->skewY = kQuarterTurn;
    child->getTweenData()->x = 10;
    // The bone node's own rotation (degrees) adds to the skews; its position to the position.
    child->setRotation(90);
    child->setPosition(0, 2);

    // Updating the parent also updates its children, so the child needs no call of its own.
    parent->update(0);
    const BaseData* info = child->getWorldInfo();
    // The child's local place is (10 + 0, 0 + 2) = (10, 2). The parent's quarter turn makes that
    // (-2, 10), and its position (5, 0) moves it to (3, 10).
    EXPECT_NEAR(info->x, 5 - 2, 1e-5);
    EXPECT_NEAR(info->y, 10, 1e-5);
    EXPECT_NEAR(info->skewX, -kQuarterTurn + kQuarterTurn, 1e-5);
    EXPECT_NEAR(info->skewY, kQuarterTurn - kQuarterTurn, 1e-5);
    EXPECT_FALSE(child->isTransformDirty());

    // Only a dirty bone, or one under a dirty parent, is composed again.
    child->getTweenData()->x = 20;
    parent->update(0);
    EXPECT_NEAR(child->getWorldInfo()->y, 10, 1e-5);
    parent->setTransformDirty(true);
    parent->update(0);
    EXPECT_NEAR(child->getWorldInfo()->y, 20, 1e-5);
}

TEST_F(BoneTest, ChildBoneListKeepsEachBoneOnceAndNoCycles) {
    Bone* root = Bone::create("root");
    Bone* child = Bone::create("child");
    Bone* grandChild = Bone::create("grandChild");
    root->addChildBone(child);
    root->addChildBone(child);
    child->addChildBone(grandChild);
    EXPECT_EQ(root->getChildBones().size(), 1);
    EXPECT_EQ(child->getParentBone(), root);

    // A bone cannot adopt itself or an ancestor.
    grandChild->addChildBone(root);
    grandChild->addChildBone(grandChild);
    EXPECT_TRUE(grandChild->getChildBones().empty());
    EXPECT_EQ(root->getParentBone(), nullptr);

    // With recursion the child also lets go of its own children, so the grandchild ends up without
    // a parent too.
    root->removeChildBone(child, true);
    EXPECT_TRUE(root->getChildBones().empty());
    EXPECT_TRUE(child->getChildBones().empty());
    EXPECT_EQ(child->getParentBone(), nullptr);
    EXPECT_EQ(grandChild->getParentBone(), nullptr);
}

TEST_F(BoneTest, BoneOutlivingItsArmatureForgetsIt) {
    armature_test::registerArmature(manager, "short", {makeBoneData("body", "")},
                                    {makeMovement({"idle", 10, 0, 10, true}, {makeTrack("body", {{0, 0}, {10, 10}})})});
    Armature* armature = Armature::create("short");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("idle", 0);
    Bone* bone = armature->getBone("body");
    // Only the bone is kept; the armature is left to the pool, so that the bone outlives it.
    bone->retain();
    // The armature goes, and with it the last reference on its data.
    manager->removeArmatureData("short");
    manager->removeAnimationData("short");
    drainAutoreleasePool();

    EXPECT_EQ(bone->getArmature(), nullptr);
    EXPECT_EQ(bone->getTween()->getAnimation(), nullptr);
    // Marked dirty so that the update really composes the bone instead of skipping it. These calls
    // have no expectations: they pass if bone and tween cope with having no armature and no
    // animation.
    bone->setTransformDirty(true);
    bone->update(kFrame);
    bone->getTween()->update(kFrame);
    bone->release();
}

}  // namespace bone_test
}  // namespace studio
