// The links between armatures, bones, tweens and animations that scripts can set: each reads null
// once its object is gone, and what used the link does nothing then. Also how far a file's bone
// chains and z orders may go, and a bone made without init.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "bolt/editor-support/armature/display/BatchNode.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"
#include "tests/editor-support/armature/runtime/ArmatureRuntimeTestSupport.h"

namespace studio {
namespace armature_links_test {

using armature_test::makeBoneData;
using armature_test::makeMovement;
using armature_test::makeTrack;

class ArmatureLinksTest : public armature_test::ArmatureRuntimeTest {
protected:
    void SetUp() override {
        ArmatureRuntimeTest::SetUp();
        if (HasFatalFailure()) return;
        armature_test::registerArmature(
            manager, "pair", {makeBoneData("body", ""), makeBoneData("arm", "body")},
            {makeMovement({"walk", 10, 0, 10, true}, {makeTrack("body", {{0, 0}, {10, 20}}),
                                                       makeTrack("arm", {{0, 5}, {10, 0}})})});
    }

    // An armature held by the test until its end.
    Armature* heldArmature() {
        Armature* armature = Armature::create("pair");
        held.emplace_back(armature);
        return armature;
    }

    std::vector<bolt::RefPtr<bolt::Ref>> held;
};

// Each case links a held object to one the pool alone keeps, lets that one go, and then uses the
// held one as a script would: the link reads null and the use changes nothing.
TEST_F(ArmatureLinksTest, LinksToObjectsThatWentReadNull) {
    struct Case {
        const char* name;
        std::function<void()> link;
        std::function<bool()> cleared;
        std::function<void()> use;
    };
    Tween* tween = nullptr;
    ArmatureAnimation* animation = nullptr;
    Armature* armature = nullptr;
    Bone* bone = nullptr;
    MovementBoneData* track = makeTrack("lonely", {{0, 1}, {4, 2}});
    held.emplace_back(track);
    const Case cases[] = {
        {"a tween made for a bone",
         [&] {
             tween = Tween::create(Bone::create("lonely"));
             held.emplace_back(tween);
         },
         [&] { return tween->getBone() == nullptr; },
         [&] {
             tween->play(track, 0, 4, 1, 0);
             tween->update(armature_test::kFrame);
             EXPECT_FALSE(tween->isPlaying());
         }},
        {"an animation made for an armature",
         [&] {
             animation = ArmatureAnimation::create(Armature::create("pair"));
             animation->setAnimationData(manager->getAnimationData("pair"));
             held.emplace_back(animation);
         },
         [&] { return animation->getArmature() == nullptr; },
         [&] {
             animation->play("walk");
             animation->update(armature_test::kFrame);
             EXPECT_TRUE(animation->getTweenList().empty());
         }},
        {"an armature's parent bone",
         [&] {
             armature = heldArmature();
             armature->setParentBone(Bone::create("gone"));
         },
         [&] {
             return armature->getParentBone() == nullptr &&
                    armature->getBone("body")->getArmatureParentBone() == nullptr;
         },
         [&] {
             armature->getAnimation()->play("walk");
             step(armature, 3);
         }},
        {"an armature's batch node",
         [&] {
             armature = heldArmature();
             armature->setBatchNode(BatchNode::create());
         },
         [&] { return armature->getBatchNode() == nullptr; },
         [&] { armature->update(armature_test::kFrame); }},
        {"a bone's armature",
         [&] {
             bone = Bone::create("x");
             held.emplace_back(bone);
             bone->setArmature(Armature::create("pair"));
         },
         [&] { return bone->getArmature() == nullptr && bone->getTween()->getAnimation() == nullptr; },
         [&] {
             bone->updateZOrder();
             bone->setArmature(nullptr);
         }},
        {"a bone's parent bone",
         [&] {
             armature = heldArmature();
             armature->getBone("arm")->setParentBone(Bone::create("gone"));
         },
         [&] { return armature->getBone("arm")->getParentBone() == nullptr; },
         [&] {
             armature->getAnimation()->play("walk");
             step(armature, 3);
             armature->getBone("arm")->update(armature_test::kFrame);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.link();
        drainAutoreleasePool();
        EXPECT_TRUE(c.cleared());
        c.use();
    }
}

// A bone's z order adds the file's bone z to its key frame's (data version 0.3 on); both are the
// file's, and the sum stops at the ends of int.
TEST_F(ArmatureLinksTest, ZOrdersFromFilesSaturate) {
    const struct {
        int boneZ;
        int frameZ;
        int expected;
    } cases[] = {{INT_MAX, 1, INT_MAX}, {INT_MIN, -1, INT_MIN}, {INT_MAX, INT_MIN, -1}, {3, 4, 7}};
    for (const auto& c : cases) {
        BoneData* boneData = makeBoneData("b", "");
        boneData->zOrder = c.boneZ;
        armature_test::registerArmature(manager, "z", {boneData},
                                        {makeMovement({"m", 2, 0, 2, false}, {makeTrack("b", {{0, 0}, {2, 0}})})},
                                        1.2f);
        MovementBoneData* track = manager->getAnimationData("z")->getMovement("m")->getMovementBoneData("b");
        for (int i = 0; i < static_cast<int>(track->frames.size()); ++i) track->getFrameData(i)->zOrder = c.frameZ;
        Armature* armature = Armature::create("z");
        ASSERT_NE(armature, nullptr);
        armature->getAnimation()->play("m");
        EXPECT_EQ(armature->getBone("b")->getLocalZOrder(), c.expected) << c.boneZ << " + " << c.frameZ;
        manager->removeArmatureData("z");
        manager->removeAnimationData("z");
    }
}

// Parent chains listed child first, as a file may: a chain as deep as the bound builds with every
// parent in place; one level more refuses the whole armature, with a log line, without building it.
TEST_F(ArmatureLinksTest, BoneChainsBuildParentsFirstUpToTheDepthBound) {
    const auto registerChain = [this](const std::string& name, int length) {
        std::vector<BoneData*> bones;
        for (int i = 0; i < length; ++i)
            bones.push_back(makeBoneData("b" + std::to_string(i), i + 1 < length ? "b" + std::to_string(i + 1) : ""));
        armature_test::registerArmature(manager, name, bones, {makeMovement({"m", 2, 0, 2, false}, {})});
    };
    registerChain("deepest", Armature::kMaxBoneDepth);
    Armature* deepest = Armature::create("deepest");
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(deepest->getRootBones().size(), 1);
    for (int i = 0; i + 1 < Armature::kMaxBoneDepth; ++i) {
        ASSERT_EQ(deepest->getBone("b" + std::to_string(i))->getParentBone(),
                  deepest->getBone("b" + std::to_string(i + 1)))
            << i;
    }

    registerChain("deeper", Armature::kMaxBoneDepth + 1);
    bolt::LogCapture log;
    EXPECT_EQ(Armature::create("deeper"), nullptr);
    EXPECT_TRUE(log.contains("nest more than")) << log.text();
}

// A bone made without init (a script's "new") has its parts: it updates, plays and shows nothing.
// Made again with init, it lets its old tween go.
TEST_F(ArmatureLinksTest, ABoneMadeWithoutInitIsUsableAndOneMadeAgainLetsItsOldTweenGo) {
    bolt::RefPtr<Bone> bone(new Bone());
    bone->release();
    ASSERT_NE(bone->getTween(), nullptr);
    ASSERT_NE(bone->getDisplayManager(), nullptr);
    bone->update(armature_test::kFrame);
    bone->updateZOrder();
    bone->changeDisplayWithIndex(0, false);
    EXPECT_EQ(bone->getTweenData()->displayIndex, -1);

    // Made again, the bone has a new tween; the old one, which a list may still hold, lets it go.
    bolt::RefPtr<Tween> old(bone->getTween());
    bone->init("again");
    EXPECT_NE(bone->getTween(), old.get());
    EXPECT_EQ(old->getBone(), nullptr);
}

}  // namespace armature_links_test
}  // namespace studio
