/*
 * Tests how SkeletonAnimation plays named animations on numbered tracks and reports start, end,
 * completion and key events to its listeners. The fixture writes a small skeleton with two clips,
 * shows it in the running scene and moves the clock in fixed frames, so that each expectation
 * follows from the time passed. Listeners append text to events, and the root bone's x position
 * tells how far walk has got.
 */
#include "bolt/editor-support/spine/SkeletonAnimation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "sim/spine/Runtime.h"
#include "tests/editor-support/spine/SkeletonTestSupport.h"

namespace spine {
namespace {

using skeleton_test::SkeletonTest;

// "walk" moves the root 100 to the right in one second and fires "step" half way; "idle" lasts
// half a second.
const char* const kAnimations = R"("events": {"step": {"int": 7, "float": 1.5, "string": "left"}},
  "animations": {
    "walk": {"bones": {"root": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 100, "y": 0}]}},
             "events": [{"time": 0.5, "name": "step"}]},
    "idle": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}}}
  })";

class SkeletonAnimationTest : public SkeletonTest {
protected:
    void SetUp() override {
        SkeletonTest::SetUp();
        if (HasFatalFailure()) return;
        writeSolidAtlas("white", bolt::Color4B(255, 255, 255, 255));
        // The animations text is a run of JSON members without enclosing braces, meant to sit
        // inside the skeleton's object.
        writeText("walker.json", skeleton_test::skeletonJson({{"body", "white", 0, 0, 40, 40}}, kAnimations));
        node = SkeletonAnimation::createWithFile("walker.json", "white.atlas");
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->getSkeleton(), nullptr);
        show(node, 480, 320);
        // A frame of no duration shows the node once before a test starts, so the test's own
        // frames count from 0 s.
        frame(0);
    }

    // Every event the node reports, as text, in order.
    void record() {
        // The name is looked up inside the callback, so the new animation has to be the current
        // one by the time its start is reported.
        node->setStartListener([this](int track) { events.push_back("start " + std::to_string(track) + " " + current(track)); });
        node->setEndListener([this](int track) { events.push_back("end " + std::to_string(track)); });
        node->setCompleteListener([this](int track, int loops) {
            events.push_back("complete " + std::to_string(track) + " " + std::to_string(loops));
        });
        node->setEventListener([this](int track, spEvent* event) {
            // The event key in walk sets only a time and a name, so the 7 and left seen by the
            // tests come from the defaults under events.
            events.push_back("event " + std::to_string(track) + " " + (event->data ? event->data->name : "?") + " " +
                             std::to_string(event->intValue) + " " + event->stringValue);
        });
    }
    std::string current(int track) const { return node->getCurrentAnimationName(track); }
    // Frames an eighth of a second apart: every key and event time of the fixture falls exactly on one.
    void frames(int count) {
        // An eighth is exact in binary, so the sums reach 0.5 and 1 without rounding error.
        for (int i = 0; i < count; ++i) frame(0.125);
    }
    // While walk plays, this equals the track's time in hundredths: 50 means half a second.
    float rootX() const { return node->getSkeleton()->bones[0]->worldX; }

    SkeletonAnimation* node = nullptr;
    std::vector<std::string> events;
};

TEST_F(SkeletonAnimationTest, TrackEventsArriveInOrderOnTheClock) {
    record();
    ASSERT_NE(node->setAnimation(0, "walk", false), nullptr);
    ASSERT_NE(node->addAnimation(0, "idle", false), nullptr);
    // What has been heard once the clock reaches each time.
    struct Step {
        // The frames count from the step before, while heard is the whole history so far: 3, 1, 3
        // and 1 frames reach 1.0 s.
        int frames;
        double time;
        std::vector<std::string> heard;
    } steps[] = {
        {3, 0.375, {"start 0 walk"}},
        {1, 0.5, {"start 0 walk", "event 0 step 7 left"}},
        {3, 0.875, {"start 0 walk", "event 0 step 7 left"}},
        {1, 1.0, {"start 0 walk", "event 0 step 7 left", "complete 0 1"}},
        {1, 1.125, {"start 0 walk", "event 0 step 7 left", "complete 0 1", "end 0", "start 0 idle"}},
        {3, 1.5, {"start 0 walk", "event 0 step 7 left", "complete 0 1", "end 0", "start 0 idle", "complete 0 1"}},
        {1, 1.625,
         {"start 0 walk", "event 0 step 7 left", "complete 0 1", "end 0", "start 0 idle", "complete 0 1", "end 0"}},
    };
    for (const Step& step : steps) {
        // Walk completes in the frame that reaches 1.0 s, but the change to idle is reported one
        // frame later. Idle still completes at 1.5 s, so its half second is counted from the end
        // of walk and not from the frame of the change, which would give 1.625 s.
        frames(step.frames);
        EXPECT_EQ(events, step.heard) << "at " << step.time << " s";
    }
    // With nothing queued after idle the track is empty, and its name is the empty string.
    EXPECT_EQ(current(0), "");
}

TEST_F(SkeletonAnimationTest, LoopsCompleteOnTheirTrackWithTheLoopCount) {
    record();
    ASSERT_NE(node->setAnimation(2, "idle", true), nullptr);
    frames(9);  // 1.125 s: two loops of half a second
    EXPECT_EQ(events, (std::vector<std::string>{"start 2 idle", "complete 2 1", "complete 2 2"}));
    // Without a complete listener a loop reports nothing.
    events.clear();
    node->setCompleteListener(nullptr);
    // These frames run from 1.125 s to 1.625 s and pass the end of the third loop at 1.5 s, which
    // a listener would have reported.
    frames(4);
    EXPECT_TRUE(events.empty());
}

// A script may ask for its misspelt animation every frame: each name is one warning.
TEST_F(SkeletonAnimationTest, AnUnknownAnimationIsWarnedOfOnceAndChangesNoTrack) {
    spTrackEntry* walking = node->setAnimation(0, "walk", true);
    ASSERT_NE(walking, nullptr);
    // Capturing starts after walk is set, so the log holds only what the failing calls write.
    bolt::LogCapture log;
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(node->setAnimation(0, "run", true), nullptr);
        EXPECT_EQ(node->addAnimation(0, "jump", false, 1), nullptr);
    }
    EXPECT_EQ(log.text(),
              "warning: Spine: Animation not found: run\nwarning: Spine: Animation not found: jump\n");
    // A successful setAnimation would have replaced the current entry, and a successful
    // addAnimation would have queued one behind it.
    EXPECT_EQ(spAnimationState_getCurrent(node->getAnimationState(), 0), walking);
    EXPECT_EQ(walking->next, nullptr);
}

TEST_F(SkeletonAnimationTest, TimeScaleSlowsOrFreezesTheAnimationButNotTheDrawing) {
    ASSERT_NE(node->setAnimation(0, "walk", false), nullptr);
    node->setTimeScale(0.5f);
    frames(8);  // 1 s at half speed: half way through walk
    EXPECT_NEAR(rootX(), 50, 0.01);
    node->setTimeScale(0);
    frames(4);
    EXPECT_NEAR(rootX(), 50, 0.01);
    // The frame is still drawn while the animation's time stands still.
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    node->setTimeScale(1);
    frames(2);
    // Two frames at full speed add 0.25 s, so x goes from 50 to 75.
    EXPECT_NEAR(rootX(), 75, 0.01);
}

TEST_F(SkeletonAnimationTest, ANewListenerReplacesTheOldOne) {
    int first = 0;
    int second = 0;
    node->setStartListener([&first](int) { ++first; });
    node->setStartListener([&second](int) { ++second; });
    ASSERT_NE(node->setAnimation(0, "walk", false), nullptr);
    frames(1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(SkeletonAnimationTest, AListenerMayRemoveTheNodeItHears) {
    // From here on the scene holds the only reference.
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    bolt::Scene* scene = director->getRunningScene();
    const auto children = scene->getChildrenCount();
    int completions = 0;
    node->setCompleteListener([this, &completions](int, int) {
        ++completions;
        // This drops the last reference while the node is still reporting, so the node has to stay
        // alive until its own update returns. The member node must not be used afterwards.
        node->removeFromParent();
    });
    ASSERT_NE(node->setAnimation(0, "idle", true), nullptr);
    // These 0.75 s pass the first loop's end at 0.5 s, and the frames after it show that the scene
    // goes on without the node.
    frames(6);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(scene->getChildrenCount(), children - 1);
}

}  // namespace
}  // namespace spine
