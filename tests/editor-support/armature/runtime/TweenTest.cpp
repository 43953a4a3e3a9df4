/*
 * Checks what a bone holds after a chosen number of updates of a played movement: its x, display
 * index, z order and blend. Each test registers armature data with the manager under a name,
 * creates an armature by that name, plays a movement, steps it and reads the bone. Registration
 * has to precede creation, and the expected values count updates from the play call, so the order
 * of these calls is part of each expectation. Cases in a table use separate names, so that each
 * armature is built from its own data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bolt/editor-support/armature/display/DisplayManager.h"
#include "tests/editor-support/armature/runtime/ArmatureRuntimeTestSupport.h"

namespace studio {
namespace tween_test {

using armature_test::KeyFrame;
using armature_test::makeBoneData;
using armature_test::makeMovement;
using armature_test::makeTrack;

class TweenTest : public armature_test::ArmatureRuntimeTest {
protected:
    // An armature of one bone "body" whose first movement "idle" holds x at 0, and `clip`, a
    // movement of 21 frames with a body pass of 20 updates: after n updates the played time
    // is frame n.
    Armature* armatureWith(const std::string& name, const std::vector<KeyFrame>& keys, bool loop = false,
                           float delay = 0.0f) {
        // Idle holds x at 0 so that a blend into clip has a known start: halfway through, x is 0 +
        // 100 * sin(pi/4), about 70.7.
        armature_test::registerArmature(manager, name, {makeBoneData("body", "")},
                                        {makeMovement({"idle", 21, 0, 20, true}, {makeTrack("body", {{0, 0}})}),
                                         makeMovement({"clip", 21, 0, 20, loop}, {makeTrack("body", keys, delay)})});
        return Armature::create(name);
    }
};

TEST_F(TweenTest, ValuesAtChosenFrames) {
    // Squares the progress: halfway from 0 to 100 gives 0.5 * 0.5 * 100 = 25, where linear would
    // give 50.
    constexpr int kQuadIn = 4;
    constexpr int kNoTween = FrameData::kNoTween;
    struct Case {
        const char* what;
        // Filled by position: first the frame, then x; the fourth value is the display index, the
        // sixth the easing, and the seventh tells whether the key frame tweens.
        std::vector<KeyFrame> keys;
        int durationTo;
        bool loop;
        float delay;
        // Blend frames use up updates too: with durationTo 10, the tenth update only arrives at
        // the clip's first key frame.
        int updates;
        float x;
    };
    // Inside a linear span x is start + fraction * difference. Frame 15 between the keys at 10 and
    // 20 gives 100 + 0.5 * 200 = 200; frame 12 after the frozen span gives 100 + 0.2 * 100 = 120.
    const Case cases[] = {
        {"linear", {{0, 0}, {10, 100}, {20, 100}}, 0, false, 0, 5, 50},
        {"linear, second span", {{0, 0}, {10, 100}, {20, 300}}, 0, false, 0, 15, 200},
        {"first key frame later than the start is held", {{5, 40}, {15, 140}}, 0, false, 0, 3, 40},
        {"key frame easing", {{0, 0, 0, 0, "", kQuadIn}, {10, 100}, {20, 100}}, 0, false, 0, 5, 25},
        // Blend-in from the idle pose: after 5 of 10 blend frames the fraction is sin(pi/4).
        {"blend-in eases out", {{0, 100}, {20, 100}}, 10, false, 0, 5, static_cast<float>(100 * std::sin(M_PI / 4))},
        {"blend-in ends on the first key frame", {{0, 100}, {20, 100}}, 10, false, 0, 10, 100},
        // A looping track with a delay starts halfway: the pose at frame 10.
        {"delay", {{0, 0}, {20, 200}}, 0, true, 0.5f, 0, 100},
        {"last key frame reached", {{0, 0}, {15, 150}}, 0, true, 0, 15, 150},
        {"passed the last key frame: held", {{0, 0}, {15, 150}}, 0, true, 0, 18, 150},
        {"easing 10000 freezes the span", {{0, 0, 0, 0, "", kNoTween}, {10, 100}, {20, 200}}, 0, false, 0, 5, 0},
        {"after a frozen span", {{0, 0, 0, 0, "", kNoTween}, {10, 100}, {20, 200}}, 0, false, 0, 12, 120},
        {"untweened key frame holds", {{0, 0, 0, 0, "", 0, false}, {10, 100}, {20, 100}}, 0, false, 0, 5, 0},
        // From a hidden key frame the next key frame's values are taken at once.
        {"display index -1 span", {{0, 0, 0, -1}, {10, 100}, {20, 200}}, 0, false, 0, 5, 100},
        {"after the hidden span", {{0, 0, 0, -1}, {10, 100}, {20, 200}}, 0, false, 0, 15, 150},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The running index keeps the names apart; with one shared name a case could not be sure
        // of getting its own key frames.
        Armature* armature = armatureWith("tween" + std::to_string(index++), c.keys, c.loop, c.delay);
        ASSERT_NE(armature, nullptr);
        armature->getAnimation()->play("clip", c.durationTo);
        step(armature, c.updates);
        EXPECT_NEAR(armature->getBone("body")->getTweenData()->x, c.x, 1e-3);
    }
}

// A key frame that sets the display, z order and blend the one before set may be entered without
// reading the bone; whatever changed those in between is still undone when it is entered.
TEST_F(TweenTest, KeyFramesSetTheirDisplayZOrderAndBlendAgainAfterOtherChanges) {
    struct Case {
        const char* what;
        // Runs at frame 2, between the key frames at 0 and 5, and stands for outside code touching
        // the bone during playback.
        std::function<void(Bone*)> change;
    };
    const Case cases[] = {
        {"display changed", [](Bone* bone) { bone->changeDisplayWithIndex(1, false); }},
        {"display forced, then released", [](Bone* bone) {
             // The force is dropped again before the next key frame, so this case expects display
             // 0 afterwards like the others.
             bone->changeDisplayWithIndex(1, true);
             bone->getDisplayManager()->setForceChangeDisplay(false);
         }},
        {"z order set", [](Bone* bone) { bone->setLocalZOrder(7); }},
        {"z order set by the armature", [](Bone* bone) { bone->getParent()->reorderChild(bone, 9); }},
        {"blend set", [](Bone* bone) { bone->setBlendFunc(bolt::BlendFunc::ADDITIVE); }},
        {"tween record changed", [](Bone* bone) { bone->getTweenData()->zOrder = 4; }},
        {"bone data's z order changed", [](Bone* bone) { bone->getBoneData()->zOrder = 5; }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Data version 0.3: the bone adds its bone data's z order.
        armature_test::registerArmature(
            manager, "entered" + std::to_string(index), {makeBoneData("body", "")},
            {makeMovement({"clip", 21, 0, 20, false}, {makeTrack("body", {{0, 0}, {5, 50}, {10, 100}, {20, 100}})})},
            0.3f);
        // The index moves on only here, because the registration above must use the same name as
        // this call.
        Armature* armature = Armature::create("entered" + std::to_string(index++));
        ASSERT_NE(armature, nullptr);
        Bone* bone = armature->getBone("body");
        auto* other = SpriteDisplayData::create();
        other->displayName = "other.png";
        // A second display at index 1 gives the display cases something to switch to; the key
        // frames themselves use index 0.
        bone->addDisplay(other, 1);
        armature->getAnimation()->play("clip", 0);
        // Two updates reach frame 2; the four after the change reach frame 6, just past the key
        // frame at 5.
        step(armature, 2);
        c.change(bone);
        // The key frame at 5 sets what the one at 0 set.
        step(armature, 4);
        EXPECT_EQ(bone->getDisplayManager()->getCurrentDisplayIndex(), 0);
        EXPECT_EQ(bone->getTweenData()->zOrder, 0);
        EXPECT_EQ(bone->getLocalZOrder(), bone->zOrderFor(0));
        // Compared with the live bone data and not with 0, since the last case sets that z order
        // to 5 and the key frame has to pick up the new value.
        EXPECT_EQ(bone->getLocalZOrder(), bone->getBoneData()->zOrder);
        // The key frames name no blend, so the default of a fresh FrameData is what they set.
        EXPECT_TRUE(bone->getBlendFunc() == FrameData().blendFunc);
    }
}

TEST_F(TweenTest, HiddenKeyFrameKeepsTheBoneHiddenUntilTheNextKeyFrame) {
    Armature* armature = armatureWith("hidden", {{0, 0, 0, -1}, {10, 100}, {20, 200}});
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("clip", 0);
    DisplayManager* displays = armature->getBone("body")->getDisplayManager();
    // Frame 9 is the last one inside the hidden span; one more update enters the key frame at 10,
    // which shows display 0.
    step(armature, 9);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), -1);
    step(armature, 1);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), 0);
}

TEST_F(TweenTest, NewMovementBlendsFromTheCurrentPose) {
    armature_test::registerArmature(
        manager, "blend", {makeBoneData("body", "")},
        {makeMovement({"a", 21, 0, 20, true}, {makeTrack("body", {{0, 0}, {20, 200}})}),
         makeMovement({"b", 21, 0, 20, true}, {makeTrack("body", {{0, -100}, {20, -100}})})});
    Armature* armature = Armature::create("blend");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("a", 0);
    // Ten of 20 frames from 0 to 200 put x at 100, a pose that neither movement starts with, so a
    // blend from anywhere else would show.
    step(armature, 10);
    ASSERT_NEAR(armature->getBone("body")->getTweenData()->x, 100, 1e-3);

    armature->getAnimation()->play("b", 10);
    // Playing with a blend must not move the bone by itself; x changes only with the updates that
    // follow.
    EXPECT_NEAR(armature->getBone("body")->getTweenData()->x, 100, 1e-3);
    step(armature, 5);
    // The blend covers 100 to -100 with a sine ease-out: after 5 of 10 frames x is 100 - 200 *
    // 0.7071, about -41.4.
    EXPECT_NEAR(armature->getBone("body")->getTweenData()->x, 100 - 200 * std::sin(M_PI / 4), 1e-3);
    step(armature, 5);
    EXPECT_NEAR(armature->getBone("body")->getTweenData()->x, -100, 1e-3);
}

TEST_F(TweenTest, TrackScalesFromFilesStayInRange) {
    // The body pass is 20 frames times the track's scale, held to what an int holds.
    struct Case {
        float scale;
        int tweenDuration;
    };
    // 20 * 1e30 is far outside int, and converting such a float is undefined, so the duration is
    // expected to stop at plus or minus 1000000000; a scale that is not a number gives 0.
    for (const Case& c : {Case{1.0e30f, 1000000000}, Case{-1.0e30f, -1000000000}, Case{std::nanf(""), 0}}) {
        const float scale = c.scale;
        SCOPED_TRACE(scale);
        const std::string name = "scaled" + std::to_string(scale);
        MovementBoneData* track = makeTrack("body", {{0, 0}, {10, 100}, {20, 0}});
        // Set before registration, so the armature is created from data that already carries the
        // extreme scale.
        track->scale = scale;
        armature_test::registerArmature(manager, name, {makeBoneData("body", "")},
                                        {makeMovement({"clip", 21, 0, 20, true}, {track})});
        Armature* armature = Armature::create(name);
        ASSERT_NE(armature, nullptr);
        armature->getAnimation()->play("clip", 0);
        EXPECT_EQ(armature->getBone("body")->getTween()->getTweenDuration(), c.tweenDuration);
        // Nothing is compared from here on: stepping, jumping to frame 5 and stepping again only
        // have to run through with these durations.
        step(armature, 3);
        armature->getAnimation()->gotoAndPlay(5);
        step(armature, 3);
    }
}

}  // namespace tween_test
}  // namespace studio
