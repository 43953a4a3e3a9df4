#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/editor-support/armature/runtime/ArmatureRuntimeTestSupport.h"

namespace studio {
namespace armature_animation_test {

using armature_test::KeyFrame;
using armature_test::kFrame;
using armature_test::MovementShape;
using armature_test::makeBoneData;
using armature_test::makeMovement;
using armature_test::makeTrack;
using Strings = std::vector<std::string>;

// One bone "body" and clips of 30 frames (a body pass of 30 updates at the normal rate):
// "once" plays once, "loop" loops, "half" loops at half speed; "events" loops and carries frame
// events at 10, 20 and 30; "a" and "b" play once in 10 frames; "single" has one frame.
class ArmatureAnimationTest : public armature_test::ArmatureRuntimeTest {
protected:
    void SetUp() override {
        ArmatureRuntimeTest::SetUp();
        if (HasFatalFailure()) return;
        auto track = [](std::vector<KeyFrame> keys) { return makeTrack("body", keys); };
        const std::vector<KeyFrame> plain = {{0, 0}, {30, 300}};
        armature_test::registerArmature(
            manager, "clock", {makeBoneData("body", "")},
            {makeMovement({"once", 30, 0, 30, false}, {track(plain)}),
             makeMovement({"loop", 30, 0, 30, true}, {track(plain)}),
             makeMovement({"half", 30, 0, 30, true, 0.5f}, {track(plain)}),
             makeMovement({"events", 30, 0, 30, true},
                          {track({{0, 0}, {10, 100, 0, 0, "ten"}, {20, 200, 0, 0, "twenty"}, {30, 300, 0, 0, "end"}})}),
             makeMovement({"a", 10, 0, 10, false}, {track({{0, 0}, {10, 100}})}),
             makeMovement({"b", 10, 0, 10, false}, {track({{0, 0}, {10, 100}})}),
             makeMovement({"single", 1, 0, 0, false}, {track({{0, 7}})})});
        armature = Armature::create("clock");
        ASSERT_NE(armature, nullptr);
        animation = armature->getAnimation();
        listen(armature, true);
    }

    Armature* armature = nullptr;
    ArmatureAnimation* animation = nullptr;
};

TEST_F(ArmatureAnimationTest, OnceClipStartsAfterItsBlendInAndCompletes) {
    animation->play("once", 10);
    EXPECT_EQ(animation->getCurrentMovementID(), "once");
    step(armature, 9);
    EXPECT_TRUE(takeEvents().empty());
    step(armature, 1);
    EXPECT_EQ(takeEvents(), Strings{"start:once@once"});
    step(armature, 29);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_FALSE(animation->isComplete());
    step(armature, 1);
    EXPECT_EQ(takeEvents(), Strings{"complete:once@"});
    EXPECT_TRUE(animation->isComplete());
    EXPECT_FALSE(animation->isPlaying());
    EXPECT_EQ(animation->getCurrentMovementID(), "");
    step(armature, 60);
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(ArmatureAnimationTest, LoopingClipCompletesEveryPassAndNeverEnds) {
    // Without a blend-in the body pass starts on play's own first pose.
    animation->play("loop", 0);
    EXPECT_EQ(takeEvents(), Strings{"start:loop@loop"});
    step(armature, 29);
    EXPECT_TRUE(takeEvents().empty());
    step(armature, 1);
    EXPECT_EQ(takeEvents(), Strings{"loop:loop@loop"});
    step(armature, 60);
    EXPECT_EQ(takeEvents(), (Strings{"loop:loop@loop", "loop:loop@loop"}));
    EXPECT_FALSE(animation->isComplete());
}

TEST_F(ArmatureAnimationTest, LongGapsAreDroppedAndOneSecondIsPlayed) {
    animation->play("loop", 0);
    takeEvents();
    step(armature, 5);
    const float x = armature->getBone("body")->getTweenData()->x;
    EXPECT_FLOAT_EQ(animation->getCurrentFrame(), 5.0f);

    armature->update(1.5f);
    EXPECT_FLOAT_EQ(animation->getCurrentFrame(), 5.0f);
    EXPECT_FLOAT_EQ(armature->getBone("body")->getTweenData()->x, x);
    EXPECT_TRUE(takeEvents().empty());

    armature->update(1.0f);  // 60 frames: two passes end, one event per update
    EXPECT_NEAR(animation->getCurrentFrame(), 5.0f, 1e-3);
    EXPECT_EQ(takeEvents(), Strings{"loop:loop@loop"});
}

TEST_F(ArmatureAnimationTest, SpeedScaleMultipliesTheClipScale) {
    struct Case {
        const char* movement;
        float speed;
        int updatesPerPass;
    };
    for (const Case& c : {Case{"loop", 1.0f, 30}, Case{"loop", 2.0f, 15}, Case{"half", 2.0f, 30}, Case{"half", 1.0f, 60}}) {
        SCOPED_TRACE(std::string(c.movement) + " at " + std::to_string(c.speed));
        animation->setSpeedScale(c.speed);
        animation->play(c.movement, 0);
        EXPECT_FLOAT_EQ(armature->getBone("body")->getTween()->getProgressScale(), animation->getProgressScale());
        takeEvents();
        step(armature, c.updatesPerPass - 1);
        EXPECT_TRUE(takeEvents().empty());
        step(armature, 1);
        EXPECT_EQ(takeEvents(), Strings{std::string("loop:") + c.movement + "@" + c.movement});
    }
}

TEST_F(ArmatureAnimationTest, MovementListPlaysEachClipOnceInTurn) {
    animation->playWithNames({"a", "b"}, 0, false);
    EXPECT_EQ(takeEvents(), Strings{"start:a@a"});
    step(armature, 10);
    // The next clip already plays when the completion of the first arrives.
    EXPECT_EQ(takeEvents(), (Strings{"complete:a@b", "start:b@b"}));
    step(armature, 10);
    EXPECT_EQ(takeEvents(), Strings{"complete:b@"});
    step(armature, 30);
    EXPECT_TRUE(takeEvents().empty());

    animation->playWithNames({"a", "b"}, 0, true);
    takeEvents();
    step(armature, 20);
    EXPECT_EQ(takeEvents(), (Strings{"complete:a@b", "start:b@b", "complete:b@a", "start:a@a"}));
    EXPECT_EQ(animation->getCurrentMovementID(), "a");

    // An empty list plays nothing.
    animation->stop();
    animation->playWithNames({}, 0, true);
    step(armature, 20);
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(ArmatureAnimationTest, IndexesOutsideTheMovementsAreIgnored) {
    animation->playWithIndex(1, 0);
    EXPECT_EQ(animation->getCurrentMovementID(), "loop");
    takeEvents();

    for (int bad : {-1, 7, 1000}) {
        EXPECT_NO_THROW(animation->playWithIndex(bad));
        EXPECT_NO_THROW(animation->playByIndex(bad));
        // A list with one bad index plays none of its movements.
        EXPECT_NO_THROW(animation->playWithIndexes({0, bad}));
        EXPECT_EQ(animation->getCurrentMovementID(), "loop");
    }
    EXPECT_NO_THROW(animation->play("no such movement"));
    EXPECT_EQ(animation->getCurrentMovementID(), "loop");
    EXPECT_TRUE(takeEvents().empty());

    animation->playWithIndexes({4, 5}, 0, false);
    EXPECT_EQ(animation->getCurrentMovementID(), "a");
}

TEST_F(ArmatureAnimationTest, FrameEventsOfSteppedOverKeyFramesComeInOrderBeforeMovementEvents) {
    animation->play("events", 0);
    takeEvents();
    // One long update steps over the key frames at 10 and 20; the played frame is 25 of the
    // body pass, 24 of the track's 29 frame steps.
    armature->update(25 * kFrame);
    EXPECT_EQ(takeEvents(), (Strings{"frame:body:ten:10:24", "frame:body:twenty:20:24"}));

    // The pass ends in the update that reaches the last key frame: its frame event comes first.
    armature->update(10 * kFrame);
    EXPECT_EQ(takeEvents(), (Strings{"frame:body:end:30:33", "loop:events@events"}));
    // The next pass starts below the last key frame and steps over the key frames again.
    armature->update(kFrame);
    EXPECT_TRUE(takeEvents().empty());
    armature->update(9 * kFrame);
    EXPECT_EQ(takeEvents(), Strings{"frame:body:ten:10:14"});
}

TEST_F(ArmatureAnimationTest, JumpsProduceNoFrameEventsAndStayFiniteOnOneFrameClips) {
    animation->play("events", 0);
    takeEvents();
    animation->gotoAndPlay(20);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_NEAR(animation->getProgress(), 20.0f / 29.0f, 1e-6);
    EXPECT_TRUE(animation->isPlaying());

    animation->gotoAndPause(5);
    EXPECT_TRUE(animation->isPaused());
    const float x = armature->getBone("body")->getTweenData()->x;
    step(armature, 10);
    EXPECT_FLOAT_EQ(armature->getBone("body")->getTweenData()->x, x);

    // Outside the clip: nothing.
    animation->gotoAndPlay(30);
    EXPECT_TRUE(animation->isPaused());

    // A clip of one frame has no span to divide by: the jump lands on its start.
    animation->play("single", 0);
    animation->gotoAndPlay(0);
    EXPECT_EQ(animation->getProgress(), 0.0f);
    Tween* tween = armature->getBone("body")->getTween();
    EXPECT_FALSE(std::isnan(tween->getProgress()));
    step(armature, 3);
    EXPECT_FLOAT_EQ(armature->getBone("body")->getTweenData()->x, 7.0f);
}

TEST_F(ArmatureAnimationTest, ListenerMayRemoveTheArmatureAndItsBones) {
    bolt::Node* parent = bolt::Node::create();
    parent->retain();
    parent->addChild(armature);
    animation->setFrameEventCallFunc([this](Bone* bone, const std::string&, int, int) {
        events.push_back("frame:" + bone->getName());
        armature->removeBone(bone, true);
    });
    animation->setMovementEventCallFunc([this](Armature* target, MovementEventType type, const std::string&) {
        if (type != MovementEventType::movementLoopComplete) return;
        events.push_back("removed");
        target->removeFromParent();
    });
    animation->play("events", 0);
    drainAutoreleasePool();  // the parent's reference is now the only one
    armature->update(35 * kFrame);
    // The events queued for the bone still arrive after it was removed.
    EXPECT_EQ(takeEvents(), (Strings{"frame:body", "frame:body", "frame:body", "removed"}));
    EXPECT_EQ(armature->getBone("body"), nullptr);
    EXPECT_TRUE(animation->getTweenList().empty());
    EXPECT_EQ(armature->getParent(), nullptr);
    armature->update(kFrame);
    parent->release();
    drainAutoreleasePool();
}

TEST_F(ArmatureAnimationTest, ChildArmatureFollowsKeyFramesAndTheParentsRate) {
    armature_test::registerArmature(manager, "sword", {makeBoneData("blade", "")},
                                    {makeMovement({"rest", 10, 0, 10, true}, {makeTrack("blade", {{0, 0}})}),
                                     makeMovement({"swing", 10, 0, 10, true}, {makeTrack("blade", {{0, 0}, {10, 90}})})});
    KeyFrame swing(0, 0);
    swing.movementName = "swing";
    KeyFrame rest(10, 0);
    rest.movementName = "rest";
    armature_test::registerArmature(manager, "knight", {makeBoneData("arm", "")},
                                    {makeMovement({"fight", 21, 0, 20, true}, {makeTrack("arm", {swing, rest, {20, 0}})})});
    Armature* knight = Armature::create("knight");
    ASSERT_NE(knight, nullptr);
    Bone* arm = knight->getBone("arm");
    Armature* sword = Armature::create("sword", arm);
    ASSERT_NE(sword, nullptr);
    arm->setChildArmature(sword);
    EXPECT_EQ(sword->getBone("blade")->getArmatureParentBone(), arm);

    knight->getAnimation()->play("fight", 0);
    EXPECT_EQ(sword->getAnimation()->getCurrentMovementID(), "swing");
    step(knight, 10);
    EXPECT_EQ(sword->getAnimation()->getCurrentMovementID(), "rest");

    knight->getAnimation()->setSpeedScale(2);
    EXPECT_FLOAT_EQ(sword->getAnimation()->getSpeedScale(), 2);
    EXPECT_FLOAT_EQ(arm->getTween()->getProgressScale(), 2);

    // Clearing the child armature clears its parent bone.
    sword->retain();
    arm->setChildArmature(nullptr);
    EXPECT_EQ(sword->getParentBone(), nullptr);
    EXPECT_EQ(sword->getBone("blade")->getArmatureParentBone(), nullptr);
    sword->release();
}

}  // namespace armature_animation_test
}  // namespace studio
