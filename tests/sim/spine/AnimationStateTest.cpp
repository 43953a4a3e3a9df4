#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/sim/spine/SpineTestSupport.h"

using namespace spinetest;

namespace {

// Records the state's notices as text ("start 0", "event 0 step 7", "complete 0 1", "end 0") and
// runs an optional reaction inside the listener.
struct Recorder {
    std::vector<std::string> notices;
    std::function<void(spAnimationState*, int, spEventType)> react;
};

void record(spAnimationState* state, int track, spEventType type, spEvent* event, int loopCount) {
    auto* recorder = static_cast<Recorder*>(state->rendererObject);
    static const char* names[] = {"start", "end", "complete", "event"};
    std::string line = std::string(names[type]) + " " + std::to_string(track);
    if (type == SP_ANIMATION_EVENT) line += " " + event->data->name + " " + std::to_string(event->intValue);
    if (type == SP_ANIMATION_COMPLETE) line += " " + std::to_string(loopCount);
    recorder->notices.push_back(line);
    if (recorder->react) recorder->react(state, track, type);
}

int g_disposedEntries = 0;
void countDisposal(spTrackEntry* entry) {
    ++g_disposedEntries;
    spTrackEntry_dispose(entry);
}

struct StateFixture : ThreeBones {
    spAnimationStateData* stateData = nullptr;
    spAnimationState* state = nullptr;
    Recorder recorder;

    StateFixture() {
        stateData = spAnimationStateData_create(data.get());
        state = spAnimationState_create(stateData);
        state->rendererObject = &recorder;
        state->listener = record;
        state->disposeTrackEntry = countDisposal;
        g_disposedEntries = 0;
    }
    ~StateFixture() {
        spAnimationState_dispose(state);
        spAnimationStateData_dispose(stateData);
    }
    // One frame as the skeleton node runs it: advance, then pose.
    void frame(float delta) {
        spAnimationState_update(state, delta);
        spAnimationState_apply(state, skeleton.get());
    }
    std::vector<std::string> take() { return std::exchange(recorder.notices, {}); }
};

using Lines = std::vector<std::string>;

}  // namespace

TEST(AnimationState, NoticesInOrderOnTheClock) {
    StateFixture f;
    ASSERT_TRUE(f.skeleton);
    spTrackEntry* walk = spAnimationState_setAnimationByName(f.state, 0, "walk", false);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(spAnimationState_getCurrent(f.state, 0), walk);
    EXPECT_EQ(f.take(), Lines({"start 0"}));
    ASSERT_NE(spAnimationState_addAnimationByName(f.state, 0, "jump", false, 0), nullptr);
    EXPECT_EQ(f.take(), Lines());
    f.frame(0.4f);
    EXPECT_EQ(f.take(), Lines());
    f.frame(0.2f);  // 0.6: the user event at 0.5
    EXPECT_EQ(f.take(), Lines({"event 0 step 7"}));
    f.frame(0.5f);  // 1.1: walk completes
    EXPECT_EQ(f.take(), Lines({"complete 0 1"}));
    f.frame(0.1f);  // jump follows walk, 0.2 s in
    EXPECT_EQ(f.take(), Lines({"end 0", "start 0"}));
    EXPECT_NEAR(spAnimationState_getCurrent(f.state, 0)->time, 0.2f, 1e-5f);
    EXPECT_NEAR(f.bone("root")->y, 0, 1e-4f);
    f.frame(0.4f);                              // jump 0.6: past its stepped key
    EXPECT_NEAR(f.bone("root")->y, 16, 1e-3f);  // a fifth of the way back from 20
    f.frame(0.5f);
    EXPECT_EQ(f.take(), Lines({"complete 0 1"}));
    f.frame(0.1f);  // nothing queued: the track empties
    EXPECT_EQ(f.take(), Lines({"end 0"}));
    EXPECT_EQ(spAnimationState_getCurrent(f.state, 0), nullptr);
    EXPECT_EQ(g_disposedEntries, 2);
}

TEST(AnimationState, LoopsCountAndTracksReportTheirIndex) {
    StateFixture f;
    ASSERT_TRUE(f.skeleton);
    ASSERT_NE(spAnimationState_setAnimationByName(f.state, 2, "walk", true), nullptr);
    EXPECT_EQ(spAnimationState_getCurrent(f.state, 0), nullptr);
    EXPECT_EQ(spAnimationState_getCurrent(f.state, 7), nullptr);
    f.frame(1.2f);
    f.frame(1.0f);
    f.frame(0.1f);
    EXPECT_EQ(f.take(),
              Lines({"start 2", "event 2 step 7", "complete 2 1", "event 2 step 7", "complete 2 2"}));
    // The state's time scale scales every track: half speed takes two frames to the next loop.
    f.state->timeScale = 0.5f;
    f.frame(0.8f);
    EXPECT_EQ(f.take(), Lines({"event 2 step 7"}));
    f.frame(0.8f);
    EXPECT_EQ(f.take(), Lines({"complete 2 3"}));
    spAnimationState_clearTracks(f.state);
    EXPECT_EQ(f.take(), Lines({"end 2"}));
}

TEST(AnimationState, RefusesWhatItCannotPlay) {
    StateFixture f;
    ASSERT_TRUE(f.skeleton);
    spAnimation* walk = f.animation("walk");
    EXPECT_EQ(spAnimationState_setAnimation(f.state, 0, nullptr, false), nullptr);
    EXPECT_EQ(spAnimationState_setAnimationByName(f.state, 0, "missing", false), nullptr);
    EXPECT_EQ(spAnimationState_setAnimation(f.state, -1, walk, false), nullptr);
    EXPECT_EQ(spAnimationState_setAnimation(f.state, SP_MAX_TRACKS, walk, false), nullptr);
    EXPECT_EQ(spAnimationState_addAnimation(f.state, SP_MAX_TRACKS, walk, false, 0), nullptr);
    EXPECT_EQ(spAnimationState_getCurrent(f.state, -1), nullptr);
    spAnimationState_clearTrack(f.state, -5);
    spAnimationState_clearTrack(f.state, 100000);
    EXPECT_TRUE(f.state->tracks.empty());
    EXPECT_EQ(f.take(), Lines());
}

TEST(AnimationState, MixesFromThePreviousAnimation) {
    StateFixture f;
    ASSERT_TRUE(f.skeleton);
    spAnimationStateData_setMixByName(f.stateData, "walk", "jump", 0.5f);
    spAnimationStateData_setMixByName(f.stateData, "walk", "missing", 3);  // ignored
    EXPECT_FLOAT_EQ(spAnimationStateData_getMix(f.stateData, f.animation("walk"), f.animation("jump")), 0.5f);
    EXPECT_FLOAT_EQ(spAnimationStateData_getMix(f.stateData, f.animation("jump"), f.animation("walk")), 0);

    spAnimationState_setAnimationByName(f.state, 0, "walk", false);
    f.frame(0.5f);
    spTrackEntry* jump = spAnimationState_setAnimationByName(f.state, 0, "jump", false);
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(f.take(), Lines({"start 0", "event 0 step 7", "end 0", "start 0"}));
    EXPECT_FLOAT_EQ(jump->mixDuration, 0.5f);
    ASSERT_NE(jump->previous, nullptr);
    f.frame(0.25f);
    // Half mixed: walk at 0.75 puts root x at 7.5, jump keys 0; upper is only keyed by walk.
    EXPECT_NEAR(jump->mix, 0.5f, 1e-5f);
    EXPECT_NEAR(f.bone("root")->x, 3.75f, 1e-3f);
    EXPECT_NEAR(f.bone("upper")->rotation, 157.5f, 1e-3f);
    f.frame(0.25f);
    EXPECT_EQ(jump->previous, nullptr);
    EXPECT_NEAR(f.bone("root")->x, 0, 1e-4f);
    EXPECT_NEAR(f.bone("root")->y, 20, 1e-4f);
    EXPECT_EQ(g_disposedEntries, 1);
    EXPECT_EQ(f.take(), Lines());  // the animation mixing out reports nothing

    // Pairs without their own duration take the default; 0 switches at once.
    f.stateData->defaultMix = 0.2f;
    spTrackEntry* walk = spAnimationState_setAnimationByName(f.state, 0, "walk", false);
    EXPECT_FLOAT_EQ(walk->mixDuration, 0.2f);
    f.stateData->defaultMix = 0;
    spTrackEntry* wave = spAnimationState_setAnimationByName(f.state, 0, "wave", false);
    EXPECT_EQ(wave->previous, nullptr);
    EXPECT_EQ(g_disposedEntries, 3);  // jump, then walk and jump mixing out
}

TEST(AnimationState, AddedEntriesWaitForTheirDelay) {
    StateFixture f;
    ASSERT_TRUE(f.skeleton);
    f.stateData->defaultMix = 0.25f;
    // Empty track: starts at once.
    spTrackEntry* walk = spAnimationState_addAnimationByName(f.state, 0, "walk", true, 5);
    EXPECT_EQ(spAnimationState_getCurrent(f.state, 0), walk);
    // A positive delay counts from the start of the entry before; <= 0 from its end, less the mix.
    spTrackEntry* jump = spAnimationState_addAnimationByName(f.state, 0, "jump", false, 0.3f);
    spTrackEntry* wave = spAnimationState_addAnimationByName(f.state, 0, "wave", false, 0);
    EXPECT_FLOAT_EQ(jump->delay, 0.3f);
    EXPECT_FLOAT_EQ(wave->delay, 0.75f);
    f.take();
    f.frame(0.2f);
    f.frame(0.2f);
    EXPECT_EQ(spAnimationState_getCurrent(f.state, 0), walk);
    f.frame(0.2f);
    EXPECT_EQ(spAnimationState_getCurrent(f.state, 0), jump);
    EXPECT_EQ(f.take(), Lines({"end 0", "start 0"}));
    // setAnimation drops what was queued.
    spAnimationState_setAnimationByName(f.state, 0, "walk", false);
    for (int i = 0; i < 20; ++i) f.frame(0.1f);
    EXPECT_EQ(f.take(), Lines({"end 0", "start 0", "event 0 step 7", "complete 0 1", "end 0"}));
    EXPECT_EQ(g_disposedEntries, 4);
}

// Listeners are script code: they may set, add or clear animations, or dispose the state.
TEST(AnimationState, ListenersMayChangeTheTracks) {
    StateFixture f;
    ASSERT_TRUE(f.skeleton);
    f.recorder.react = [](spAnimationState* state, int track, spEventType type) {
        if (type == SP_ANIMATION_COMPLETE) {
            spAnimationState_clearTrack(state, track);
            spAnimationState_setAnimationByName(state, track, "jump", false);
        }
    };
    spAnimationState_setAnimationByName(f.state, 0, "walk", true);
    f.frame(1.5f);
    EXPECT_EQ(f.take(),
              Lines({"start 0", "event 0 step 7", "event 0 step 7", "complete 0 1", "end 0", "start 0"}));
    ASSERT_NE(spAnimationState_getCurrent(f.state, 0), nullptr);
    EXPECT_EQ(spAnimationState_getCurrent(f.state, 0)->animation, f.animation("jump"));
    EXPECT_EQ(g_disposedEntries, 1);

    // A start listener that clears its own track: the caller gets null, not a freed entry.
    f.recorder.react = [](spAnimationState* state, int track, spEventType type) {
        if (type == SP_ANIMATION_START) spAnimationState_clearTrack(state, track);
    };
    EXPECT_EQ(spAnimationState_setAnimationByName(f.state, 1, "wave", false), nullptr);
    EXPECT_EQ(spAnimationState_getCurrent(f.state, 1), nullptr);
}

TEST(AnimationState, ListenerMayDisposeTheState) {
    StateFixture f;
    ASSERT_TRUE(f.skeleton);
    f.recorder.react = [&f](spAnimationState* state, int, spEventType type) {
        if (type == SP_ANIMATION_EVENT) {
            spAnimationState_dispose(state);
            f.state = nullptr;
        }
    };
    spAnimationState_setAnimationByName(f.state, 0, "walk", false);
    spAnimationState_addAnimationByName(f.state, 1, "walk", false, 0);
    f.frame(0.6f);  // two user events: the first disposes, the second is not delivered
    EXPECT_EQ(f.state, nullptr);
    EXPECT_EQ(f.take(), Lines({"start 0", "start 1", "event 0 step 7"}));
    EXPECT_EQ(g_disposedEntries, 2);
}
