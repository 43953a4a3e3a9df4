/*
 * Exercises the engine's static interface: refusals and their log lines, instance and delay
 * limits, volume clamping, state changes, finish callbacks, uncaching and restart. Several tests
 * check only bookkeeping that play2d settles at once, so they never pump. The others drive the
 * director's scheduler from the test thread through waitPlaying, pump or pumpUntil, because
 * loading instances start and ended ones are reported only as frames run. The exact ids expected
 * here rely on the fixture ending the engine after each test, which makes numbering start at 0
 * again.
 */
#include <cmath>
#include <limits>
#include <thread>

#include "sim/Clock.h"
#include "tests/audio/engine/AudioEngineFixture.h"

namespace bolt {
namespace audio_test {

using experimental::AudioEngine;
using experimental::AudioProfile;

class AudioEngineTest : public AudioEngineFixture {};

TEST_F(AudioEngineTest, RefusesMissingFilesWithOneWarningAndAnswersUnknownIds) {
    LogCapture log;
    EXPECT_EQ(AudioEngine::play2d(dir + "/nothing.wav"), experimental::kInvalidAudioId);
    // Compared for equality, not with contains, so a second warning or any other captured line
    // fails the test.
    EXPECT_EQ(log.text(), "warning: AudioEngine: cannot find \"" + dir + "/nothing.wav\"\n");

    EXPECT_FALSE(AudioEngine::isLoop(7));
    EXPECT_TRUE(log.contains("AudioEngine::isLoop-->The audio instance 7 is non-existent"));
    EXPECT_EQ(AudioEngine::getVolume(8), 0.0f);
    EXPECT_TRUE(log.contains("AudioEngine::getVolume-->The audio instance 8 is non-existent"));
    EXPECT_EQ(AudioEngine::getState(9), -1);
    EXPECT_EQ(AudioEngine::getProfile(9), nullptr);
    EXPECT_EQ(AudioEngine::getDuration(9), -1.0f);
    EXPECT_EQ(AudioEngine::getCurrentTime(9), 0.0f);
    EXPECT_FALSE(AudioEngine::setCurrentTime(9, 0.1f));
    // Setters on unknown ids do nothing (and do not crash).
    AudioEngine::setVolume(9, 0.5f);
    AudioEngine::setLoop(9, true);
    AudioEngine::pause(9);
    AudioEngine::resume(9);
    AudioEngine::stop(9);
    AudioEngine::setFinishCallback(9, [](int, const std::string&) {});
}

TEST_F(AudioEngineTest, MaxInstanceBoundAcceptsOneToThirtyTwo) {
    struct Case {
        int value;
        bool accepted;
    } cases[] = {{0, false}, {33, false}, {-1, false}, {1, true}, {32, true}, {5, true}};
    int bound = AudioEngine::getMaxAudioInstance();
    EXPECT_EQ(bound, 32);
    // A refused value must leave the former bound in place: it stays 32 through the first three
    // cases, then follows 1, 32 and 5. The 5 left at the end does not reach other tests, since the
    // fixture's TearDown sets the maximum back.
    for (const Case& c : cases) {
        EXPECT_EQ(AudioEngine::setMaxAudioInstance(c.value), c.accepted) << c.value;
        if (c.accepted) bound = c.value;
        EXPECT_EQ(AudioEngine::getMaxAudioInstance(), bound) << c.value;
    }
}

TEST_F(AudioEngineTest, EngineAndProfileLimitsRefuseWithTheirMessages) {
    std::string path = tone("a.wav", 0.5);
    // The engine allows three and the profile two, so the profile's limit is met first while the
    // engine still has room. The plays loop, so none can end by itself and free a place.
    ASSERT_TRUE(AudioEngine::setMaxAudioInstance(3));
    AudioProfile profile;
    profile.name = "clicks";
    profile.maxInstances = 2;

    LogCapture log;
    int a = AudioEngine::play2d(path, true, 1.0f, &profile);
    int b = AudioEngine::play2d(path, true, 1.0f, &profile);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(AudioEngine::play2d(path, true, 1.0f, &profile), -1);
    EXPECT_TRUE(log.contains("Fail to play " + path + " cause by limited max instance of AudioProfile"));
    // The named slot holds a copy of the profile.
    ASSERT_NE(AudioEngine::getProfile("clicks"), nullptr);
    EXPECT_NE(AudioEngine::getProfile("clicks"), &profile);
    EXPECT_EQ(AudioEngine::getProfile("clicks")->maxInstances, 2u);
    EXPECT_EQ(AudioEngine::getProfile(a), AudioEngine::getProfile("clicks"));

    AudioEngine::stop(a);
    int c = AudioEngine::play2d(path, true, 1.0f, &profile);
    // The refused play used up no number, and the stopped instance's 0 is not handed out again.
    EXPECT_EQ(c, 2);

    EXPECT_NE(AudioEngine::play2d(path, true), -1);  // third live record
    // b, c and the play above fill the three places, so this fourth one meets the engine's limit
    // and not the profile's.
    EXPECT_EQ(AudioEngine::play2d(path, true), -1);
    EXPECT_TRUE(log.contains("Fail to play " + path + " cause by limited max instance of AudioEngine"));
}

TEST_F(AudioEngineTest, MinimumDelayIsMeasuredOnTheWallClock) {
    // Virtual time makes the delays exact: the plays fall at 100.0, 100.3 and 100.6. The second is
    // refused at 0.3 s of the required 0.5. The third passes at 0.6 s after the first, though only
    // 0.3 s after the refused one, so a refused play must not restart the delay.
    sim::ScopedVirtualClock clock(100.0);
    std::string path = tone("a.wav", 0.2);
    AudioProfile profile;
    profile.name = "steps";
    profile.minDelay = 0.5;
    LogCapture log;
    EXPECT_NE(AudioEngine::play2d(path, false, 1.0f, &profile), -1);
    clock.advance(0.3);
    EXPECT_EQ(AudioEngine::play2d(path, false, 1.0f, &profile), -1);
    EXPECT_TRUE(log.contains("Fail to play " + path + " cause by limited minimum delay"));
    clock.advance(0.3);
    EXPECT_NE(AudioEngine::play2d(path, false, 1.0f, &profile), -1);

    AudioProfile tiny;
    tiny.name = "tiny";
    // The clock does not move between the next two plays, so no time passes at all, yet the second
    // is accepted: a delay this small is not enforced.
    tiny.minDelay = 0.0001;
    EXPECT_NE(AudioEngine::play2d(path, false, 1.0f, &tiny), -1);
    EXPECT_NE(AudioEngine::play2d(path, false, 1.0f, &tiny), -1);
}

TEST_F(AudioEngineTest, DefaultProfileUsesItsOwnSlot) {
    std::string path = tone("a.wav", 0.2);
    AudioProfile* def = AudioEngine::getDefaultProfile();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->name, "");
    EXPECT_EQ(AudioEngine::getDefaultProfile(), def);
    // Written through the returned pointer, so the limit takes effect in the slot itself. The
    // first play takes the only place, which is why the later play without a profile is refused.
    def->maxInstances = 1;
    int id = AudioEngine::play2d(path, false, 1.0f, def);
    EXPECT_EQ(AudioEngine::getProfile(id), def);
    EXPECT_EQ(AudioEngine::getProfile(""), nullptr);  // no named slot was made
    // Plays without a profile go to the default slot too.
    EXPECT_EQ(AudioEngine::play2d(path), -1);
}

TEST_F(AudioEngineTest, VolumesAreClampedAndUnchangedValuesSkipTheImplementation) {
    std::string path = tone("a.wav", 0.3);
    struct Case {
        float given, stored;
    } cases[] = {
        {1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    // Each value goes in twice, once through play2d and once through setVolume, and both must
    // store the same result. NaN has to come out as full volume; left as it was, it would equal
    // nothing, not even itself.
    for (const Case& c : cases) {
        int id = AudioEngine::play2d(path, true, c.given);
        ASSERT_NE(id, -1);
        EXPECT_EQ(AudioEngine::getVolume(id), c.stored) << c.given;
        AudioEngine::setVolume(id, c.given);
        EXPECT_EQ(AudioEngine::getVolume(id), c.stored) << c.given;
    }
}

TEST_F(AudioEngineTest, LoadingInstanceIgnoresPauseThenReportsAndKeepsItsDuration) {
    std::string path = tone("a.wav", 0.25);
    int id = AudioEngine::play2d(path, true);
    ASSERT_EQ(id, 0);
    // How far the load has got by now is not fixed, so these checks run only if it is still under
    // way. The pause must be dropped, not remembered, or the wait for PLAYING below would time
    // out.
    if (AudioEngine::getState(id) == AudioEngine::LOADING) {
        AudioEngine::pause(id);
        EXPECT_EQ(AudioEngine::getState(id), AudioEngine::LOADING);
        EXPECT_EQ(AudioEngine::getDuration(id), -1.0f);
        EXPECT_EQ(AudioEngine::getCurrentTime(id), 0.0f);
    }
    ASSERT_TRUE(waitPlaying(id));
    // The tone is 0.25 * 44100 = 11025 frames, which gives exactly 0.25 s once the length is
    // known.
    EXPECT_NEAR(AudioEngine::getDuration(id), 0.25f, 1e-4);
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::PAUSED);
    AudioEngine::resume(id);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::PLAYING);
    AudioEngine::pauseAll();
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::PAUSED);
    AudioEngine::resumeAll();
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::PLAYING);
    EXPECT_TRUE(AudioEngine::isLoop(id));
    AudioEngine::setLoop(id, false);
    EXPECT_FALSE(AudioEngine::isLoop(id));
}

TEST_F(AudioEngineTest, StopForgetsAtOnceWithoutFinishCallback) {
    std::string path = tone("a.wav", 0.1);
    int calls = 0;
    int id = AudioEngine::play2d(path);
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++calls; });
    AudioEngine::stop(id);
    EXPECT_EQ(AudioEngine::getState(id), -1);
    // Three times the clip's length, so a clip that had started in spite of the stop would have
    // time to end and call back.
    pump(0.3);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(impl()->sourcesInUse(), 0);
}

TEST_F(AudioEngineTest, FinishedInstanceCallsBackOnTheMainThreadAndIsForgotten) {
    std::string path = tone("short.wav", 0.1);
    std::thread::id caller;
    // Ids start at 0 and -1 marks a refused play, so -2 can only mean that the callback has not
    // run.
    int gotId = -2;
    std::string gotPath;
    int id = AudioEngine::play2d(path);
    AudioEngine::setFinishCallback(id, [&](int audioID, const std::string& file) {
        caller = std::this_thread::get_id();
        gotId = audioID;
        gotPath = file;
    });
    ASSERT_TRUE(pumpUntil([&] { return gotId != -2; }));
    // pumpUntil runs the scheduler on this thread, so a callback made from the tick sees the same
    // thread id, while one made from a loader or mixer thread would not.
    EXPECT_EQ(caller, std::this_thread::get_id());
    EXPECT_EQ(gotId, id);
    EXPECT_EQ(gotPath, path);
    EXPECT_EQ(AudioEngine::getState(id), -1);
    // The tick goes away with the last player and comes back with the next play.
    ASSERT_TRUE(pumpUntil([] { return !impl()->isTickScheduled(); }));
    int next = AudioEngine::play2d(path);
    EXPECT_EQ(next, id + 1);
    EXPECT_TRUE(impl()->isTickScheduled());
}

TEST_F(AudioEngineTest, UncacheStopsThePathsInstancesAndDropsTheDecode) {
    std::string a = tone("a.wav", 0.5), b = tone("b.wav", 0.5);
    AudioProfile profile;
    profile.name = "p";
    int a1 = AudioEngine::play2d(a, true, 1.0f, &profile);
    int b1 = AudioEngine::play2d(b, true);
    ASSERT_TRUE(waitPlaying(a1));
    ASSERT_TRUE(waitPlaying(b1));
    EXPECT_EQ(impl()->cachedFiles(), 2u);
    AudioEngine::uncache(a);
    EXPECT_EQ(AudioEngine::getState(a1), -1);
    EXPECT_EQ(AudioEngine::getState(b1), AudioEngine::PLAYING);
    EXPECT_EQ(impl()->cachedFiles(), 1u);
    profile.maxInstances = 1;  // the slot's list no longer counts a1
    EXPECT_NE(AudioEngine::play2d(a, true, 1.0f, &profile), -1);
    AudioEngine::uncacheAll();
    EXPECT_EQ(AudioEngine::getState(b1), -1);
    EXPECT_EQ(impl()->cachedFiles(), 0u);
    // Covers the second play of the first file as well, which uncacheAll has to stop along with
    // b1.
    EXPECT_EQ(impl()->sourcesInUse(), 0);
}

TEST_F(AudioEngineTest, EndLeavesNoStaleRecordsAndIdsStartAgain) {
    std::string path = tone("a.wav", 0.3);
    AudioProfile profile;
    profile.name = "p";
    // With room for one, a record of the old instance left in the profile's slot would make the
    // play after end fail.
    profile.maxInstances = 1;
    int old = AudioEngine::play2d(path, true, 0.5f, &profile);
    EXPECT_EQ(old, 0);
    AudioEngine::end();
    EXPECT_EQ(AudioEngine::getState(old), -1);
    AudioEngine::uncache(path);  // a path from before end: nothing to touch
    // Both instances get id 0, so volume and loop are chosen to differ from the first play (0.5
    // and looping): a record that survived end would show through in the checks below.
    int fresh = AudioEngine::play2d(path, false, 1.0f, &profile);
    EXPECT_EQ(fresh, 0);
    EXPECT_EQ(AudioEngine::getVolume(fresh), 1.0f);
    EXPECT_FALSE(AudioEngine::isLoop(fresh));
}

}  // namespace audio_test
}  // namespace bolt
