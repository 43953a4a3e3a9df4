/*
 * Drives a sound engine through its public calls and checks the results three ways: by the values
 * returned, by the state OpenAL reports for a source, and by the rendered mix. Most tests load a
 * buffer under a number, play it into a source group and use the source id that comes back to
 * pause, stop or query the sound. Tests that measure the mix must close the engine before they
 * read it. OpenAL calls made directly here act on the current context, so which engine's context
 * is current matters to what they see.
 */
#include <AL/alc.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

#include "bolt/audio/ios/sound/CDSoundEngine.h"
#include "tests/audio/sound/SoundTestSupport.h"

namespace bolt {
namespace sound_test {
namespace {

using CDSoundEngineTest = SoundEngineFixture;

// The one-second buffer outlasts the filling loop, so each source is still busy when the next play
// asks for one. With the default single group, all 32 sources belong to group 0.
TEST_F(CDSoundEngineTest, AFullGroupCutsOffTheSoundWhoseTurnItIsUnlessNonInterruptible) {
    ASSERT_TRUE(load(0, 1.0));
    std::vector<ALuint> ids;
    for (int i = 0; i < CD_SOURCE_LIMIT; ++i) ids.push_back(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    EXPECT_EQ(std::set<ALuint>(ids.begin(), ids.end()).size(), size_t(CD_SOURCE_LIMIT));
    for (ALuint id : ids) EXPECT_EQ(stateOf(id), AL_PLAYING);

    // The 33rd takes the first source again; everything else keeps playing.
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), ids[0]);
    // The turn moves on with each play: the 33rd got ids[0], so the 34th gets ids[1], not the
    // source that was just restarted.
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), ids[1]);

    // From here a full group turns a play away instead of cutting off a sound that is running.
    engine->setSourceGroupNonInterruptible(0, true);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kNoFreeSource);
    // Stopping one sound frees exactly one source. The next play must get ids[7] whatever the turn
    // was, and the play after it finds the group full again.
    engine->stopSound(ids[7]);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), ids[7]);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kNoFreeSource);
}

// Two different failure values are told apart: a sound id that cannot be played gives
// kSoundRefused, while a group that cannot supply a source gives kNoFreeSource.
TEST_F(CDSoundEngineTest, RefusalsAndSwitches) {
    ASSERT_TRUE(load(0, 0.5));
    EXPECT_EQ(engine->playSound(1, 0, 1, 0, 1, false), kSoundRefused);  // never loaded
    EXPECT_EQ(engine->playSound(-1, 0, 1, 0, 1, false), kSoundRefused);
    EXPECT_EQ(engine->playSound(5000, 0, 1, 0, 1, false), kSoundRefused);
    // Group ids outside the groups are checked before anything of a group is read.
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, false), kNoFreeSource);
    EXPECT_EQ(engine->playSound(0, -3, 1, 0, 1, false), kNoFreeSource);
    EXPECT_EQ(engine->soundSourceForSound(0, 9), nullptr);
    // Calls on unknown groups must simply return, and the getter answers false for them.
    engine->stopSourceGroup(9);
    engine->setSourceGroupEnabled(-1, true);
    EXPECT_FALSE(engine->sourceGroupEnabled(12));

    // Looped, so that the half-second buffer cannot run out by itself; a stopped state further
    // down is then due to the call under test.
    const ALuint playing = engine->playSound(0, 0, 1, 0, 1, true);
    ASSERT_EQ(stateOf(playing), AL_PLAYING);
    engine->setSourceGroupEnabled(0, true);  // refuses plays into the group and stops it
    EXPECT_TRUE(engine->sourceGroupEnabled(0));
    EXPECT_EQ(stateOf(playing), AL_STOPPED);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kSoundRefused);
    // Passing false opens the group again. The sound stopped before is not brought back, so a new
    // play is needed.
    engine->setSourceGroupEnabled(0, false);
    const ALuint again = engine->playSound(0, 0, 1, 0, 1, true);
    ASSERT_NE(again, kSoundRefused);
    EXPECT_EQ(stateOf(again), AL_PLAYING);

    engine->pauseSound(again);
    EXPECT_EQ(stateOf(again), AL_PAUSED);
    engine->resumeSound(again);
    EXPECT_EQ(stateOf(again), AL_PLAYING);
    engine->pauseAllSounds();
    EXPECT_EQ(stateOf(again), AL_PAUSED);
    engine->resumeAllSounds();
    EXPECT_EQ(stateOf(again), AL_PLAYING);

    engine->setEnabled(false);  // stops everything and refuses plays
    EXPECT_EQ(stateOf(again), AL_STOPPED);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kSoundRefused);
    // The engine-wide switch has the opposite sense to the group one: here true accepts plays,
    // while for a group true refuses them.
    engine->setEnabled(true);
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), kSoundRefused);
}

TEST_F(CDSoundEngineTest, SourceGroupsTakeConsecutiveSources) {
    ASSERT_TRUE(load(0, 0.5));
    // 8 + 24 uses up all 32 sources.
    const int counts[] = {8, 24};
    ASSERT_TRUE(engine->defineSourceGroups(counts, 2));
    EXPECT_EQ(engine->sourceGroupTotal(), 2);
    std::set<ALuint> first, second;
    for (int i = 0; i < 8; ++i) first.insert(engine->playSound(0, 0, 1, 0, 1, false));
    for (int i = 0; i < 24; ++i) second.insert(engine->playSound(0, 1, 1, 0, 1, false));
    EXPECT_EQ(first.size(), 8u);
    EXPECT_EQ(second.size(), 24u);
    for (ALuint id : first) EXPECT_EQ(second.count(id), 0u);
    // Groups are laid out in order from source 0, so group 0 holds indexes 0 to 7 and group 1
    // starts at 8.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(first.count(engine->sourceName(i)), 1u);

    // 20 + 20 = 40 is more than the 32 sources. The refused definition must leave the earlier two
    // groups in place.
    const int tooMany[] = {20, 20};
    EXPECT_FALSE(engine->defineSourceGroups(tooMany, 2));
    EXPECT_EQ(engine->sourceGroupTotal(), 2);

    // Elements that are not numbers count 0: a group with no sources has none to give.
    ASSERT_TRUE(engine->defineSourceGroups(ValueVector{Value(4), Value("x"), Value(2.0)}));
    EXPECT_EQ(engine->sourceGroupTotal(), 3);
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, false), kNoFreeSource);
    // The counts come out as 4, 0 and 2, so group 2 begins at index 4 + 0 = 4.
    EXPECT_EQ(engine->playSound(0, 2, 1, 0, 1, false), engine->sourceName(4));
}

// The table grows in steps of 16 until the id fits: id 64 needs 65 slots and gets 80, id 100 needs
// 101 and gets 112.
TEST_F(CDSoundEngineTest, BufferTableGrowsAndUnloadingStopsWhatPlaysIt) {
    EXPECT_EQ(engine->bufferTotal(), 64);
    ASSERT_TRUE(load(64, 0.05));
    EXPECT_EQ(engine->bufferTotal(), 80);
    ASSERT_TRUE(load(100, 0.05));
    EXPECT_EQ(engine->bufferTotal(), 112);
    EXPECT_FALSE(load(-1, 0.05));
    // Null data fails the load but still marks the slot as failed, so a later play of that id is
    // refused.
    EXPECT_FALSE(engine->loadBufferFromData(3, nullptr, AL_FORMAT_MONO16, 0, 44100));
    EXPECT_EQ(engine->bufferLoadState(3), BUFFER_FAILED);
    EXPECT_EQ(engine->playSound(3, 0, 1, 0, 1, false), kSoundRefused);
    // An absurd id is refused rather than growing the table without bound.
    EXPECT_FALSE(load(1 << 30, 0.05));

    ASSERT_TRUE(load(2, 1.0));
    const ALuint id = engine->playSound(2, 0, 1, 0, 1, true);
    ASSERT_EQ(stateOf(id), AL_PLAYING);
    // Unloading has to stop the looping source first, since OpenAL does not delete a buffer that
    // is still attached to a source.
    ASSERT_TRUE(engine->unloadBuffer(2));
    EXPECT_EQ(stateOf(id), AL_STOPPED);
    EXPECT_EQ(engine->bufferLoadState(2), BUFFER_EMPTY);
    EXPECT_FALSE(engine->validateBufferId(2));
    EXPECT_FALSE(engine->unloadBuffer(500));
    // Reloading a loaded id replaces its sound.
    ASSERT_TRUE(load(2, 0.5, 2));
    ASSERT_TRUE(load(2, 0.25, 1));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(2), 0.25f);
}

TEST_F(CDSoundEngineTest, DurationsSizesAndFrequencies) {
    // Duration is bytes / (channels * bytes per sample * rate). For stereo 16-bit that is 88200 /
    // (4 * 22050) = 1 s, for stereo 8-bit 88200 / (2 * 22050) = 2 s.
    const std::vector<uint8_t> bytes(88200, 0x80);
    struct Case {
        ALenum format;
        ALsizei rate;
        float seconds;
    } cases[] = {
        {AL_FORMAT_STEREO16, 22050, 1.0f},
        {AL_FORMAT_MONO16, 44100, 1.0f},
        {AL_FORMAT_STEREO8, 22050, 2.0f},
        {AL_FORMAT_MONO8, 88200, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Each case loads over the same id, so size, rate and duration must all follow the newest
        // load.
        ASSERT_TRUE(engine->loadBufferFromData(7, bytes.data(), c.format, 88200, c.rate));
        EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(7), c.seconds);
        EXPECT_EQ(engine->bufferSizeInBytes(7), 88200);
        EXPECT_EQ(engine->bufferFrequencyInHertz(7), c.rate);
    }
    // Id 8 lies inside the table but is empty, while -2 and 999 lie outside it; all of them answer
    // -1.
    EXPECT_EQ(engine->bufferDurationInSeconds(8), -1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(-2), -1);
    EXPECT_EQ(engine->bufferFrequencyInHertz(999), -1);
}

TEST_F(CDSoundEngineTest, MuteKeepsTheMasterGain) {
    engine->setMasterGain(0.5f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    engine->setMute(true);
    EXPECT_TRUE(engine->mute());
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    {
        CDContextScope scope(engine->openALContext());
        // Starts at a value no gain can have, so a read that failed would not pass for silence.
        // OpenAL is asked directly because masterGain() goes on reporting the kept 0.5 while
        // muted.
        ALfloat listener = -1.0f;
        alGetListenerf(AL_GAIN, &listener);
        EXPECT_EQ(listener, 0.0f);
    }
    engine->setMasterGain(0.8f);  // kept for later while muted
    engine->setMute(false);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.8f);
    EXPECT_TRUE(engine->getGainWorks());
}

TEST_F(CDSoundEngineTest, APlayWithNoCurrentContextPostsBadAlContext) {
    ASSERT_TRUE(load(0, 0.2));
    int posted = 0;
    CDNotificationCenter::addObserver(kCDN_BadAlContext, [&](const std::string&) { ++posted; });
    ALCcontext* own = alcGetCurrentContext();
    ASSERT_EQ(own, engine->openALContext());
    alcMakeContextCurrent(nullptr);  // as during an audio-session interruption
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kNoFreeSource);
    // The notification is delivered within the play call itself, so the count can be checked
    // straight away.
    EXPECT_EQ(posted, 1);
    alcMakeContextCurrent(own);  // the audio manager's answer
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), kNoFreeSource);
    EXPECT_EQ(posted, 1);
}

TEST_F(CDSoundEngineTest, TwoEnginesKeepTheirSourcesApart) {
    ASSERT_TRUE(load(0, 1.0));
    CDSoundEngine* second = new CDSoundEngine();
    ASSERT_TRUE(second->init());  // now the current context is the second engine's
    ASSERT_NE(second->openALContext(), engine->openALContext());
    ASSERT_EQ(alcGetCurrentContext(), second->openALContext());
    // Both number their sources alike; a play of the first engine lands in its own context.
    ASSERT_EQ(second->sourceName(0), engine->sourceName(0));
    // The second engine's context is current at this point, so the play has to switch to the first
    // engine's context and put the other back afterwards.
    const ALuint id = engine->playSound(0, 0, 1, 0, 1, true);
    ASSERT_EQ(id, engine->sourceName(0));
    EXPECT_EQ(stateOf(id), AL_PLAYING);
    // Source names are only unique within a context. The same number read here, with the second
    // context current, is a source that never played.
    ALint otherState = 0;
    alGetSourcei(id, AL_SOURCE_STATE, &otherState);  // the second engine's source of that name
    EXPECT_EQ(otherState, AL_INITIAL);
    EXPECT_EQ(alcGetCurrentContext(), second->openALContext());

    // The first engine going away leaves the second engine's context alone.
    closeEngine();
    EXPECT_EQ(alcGetCurrentContext(), second->openALContext());
    const std::vector<int16_t> pcm = tone(0.2);
    ASSERT_TRUE(second->loadBufferFromData(0, pcm.data(), AL_FORMAT_MONO16, ALsizei(pcm.size() * 2), 44100));
    EXPECT_NE(second->playSound(0, 0, 1, 0, 1, false), kNoFreeSource);
    second->release();
}

TEST_F(CDSoundEngineTest, BackgroundLoadsReportProgressAndCompletionFromTheirThread) {
    const std::string dir = audio_test::makeScratchDir();
    ASSERT_TRUE(audio_test::writeTone(dir + "/a.wav", 4410, 44100, 1));
    ASSERT_TRUE(
        audio_test::writeTone(dir + "/b.caf", 2205, 22050, 2, 440.0, 0.5, SF_FORMAT_CAF | SF_FORMAT_PCM_16));
    // Atomic because the observer runs on the loading thread while the test polls from its own.
    std::atomic<int> completions{0};
    std::atomic<bool> onOtherThread{false};
    const std::thread::id mainThread = std::this_thread::get_id();
    CDNotificationCenter::addObserver(kCDN_AsynchLoadComplete, [&](const std::string&) {
        // Set before the count goes up: once the test sees a completion, this flag already holds
        // its final value.
        onOtherThread = std::this_thread::get_id() != mainThread;
        ++completions;
    });
    engine->loadBuffersAsynchronously({{1, dir + "/a.wav"}, {70, dir + "/b.caf"}, {2, dir + "/missing.wav"}});
    // Polls for about five seconds at least before giving up, and leaves as soon as the completion
    // arrives.
    for (int i = 0; i < 500 && completions == 0; ++i) sleepFor(0.01);
    ASSERT_EQ(completions, 1);
    EXPECT_TRUE(onOtherThread);
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(engine->validateBufferId(1));
    EXPECT_TRUE(engine->validateBufferId(70));
    // Id 70 made the table grow from 64 to 80 during the background load. The missing file marks
    // only its own slot as failed; the batch still completes and progress reaches 1.
    EXPECT_EQ(engine->bufferTotal(), 80);
    EXPECT_EQ(engine->bufferLoadState(2), BUFFER_FAILED);
    // 2205 frames at 22050 Hz last 0.1 s.
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(70), 0.1f);
    EXPECT_NE(engine->playSound(70, 0, 1, 0, 1, false), kSoundRefused);
    // A synchronous load resolves names against the bundle, and refuses what is not there.
    EXPECT_FALSE(engine->loadBuffer(3, "no/such/effect.wav"));
    // An absolute path comes back unchanged, and so does a relative one that cannot be resolved.
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("/abs/x.wav"), "/abs/x.wav");
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("no/such/effect.wav"), "no/such/effect.wav");
    audio_test::removeScratchDir(dir);
}

// The rendered mix: signal while playing, silence while paused, panning and looping.
TEST_F(CDSoundEngineTest, TheMixHasSignalWhilePlayingAndSilenceWhilePaused) {
    ASSERT_TRUE(load(0, 0.1));  // a tenth of a second, looped well past its end
    // Gives the mix a quiet lead-in, which becomes the first of the five stretches; the sleep
    // after the stop gives the last.
    sleepFor(0.05);
    const ALuint id = engine->playSound(0, 0, 1.0f, -1.0f, 1.0f, true);
    ASSERT_NE(id, kNoFreeSource);
    sleepFor(0.25);
    engine->pauseSound(id);
    sleepFor(0.2);
    engine->resumeSound(id);
    sleepFor(0.15);
    engine->stopSound(id);
    sleepFor(0.1);
    closeEngine();

    const audio_test::Mix mix = audio_test::readMix();
    ASSERT_EQ(mix.channels, 2);
    const std::vector<Stretch> all = stretches(mix);
    ASSERT_EQ(all.size(), 5u) << "quiet, playing, paused, playing, stopped";
    EXPECT_FALSE(all[0].loud);
    EXPECT_TRUE(all[1].loud);
    // Past the end of the 0.1 s buffer the loop still sounds.
    EXPECT_NEAR(all[1].length(), 0.25, 0.08);
    EXPECT_NEAR(all[2].length(), 0.2, 0.08) << "silence while paused";
    EXPECT_NEAR(all[3].length(), 0.15, 0.08) << "signal after resuming";
    EXPECT_LT(mix.rms(all[2].from, all[2].to), 0.005);
    EXPECT_LT(mix.rms(all[4].from, all[4].to), 0.005);
    // Panned fully left.
    const double left = mix.rms(all[1].from + 0.02, all[1].to - 0.02, 0);
    // The 0.02 s trimmed from either end keeps the edges of the stretch out of the level.
    EXPECT_GT(left, 0.2);
    EXPECT_LT(mix.rms(all[1].from + 0.02, all[1].to - 0.02, 1), left * 0.1);
}

// Levels are compared with the first play, not with fixed numbers: gain 0.5 gives half, and gain
// 0.5 under master gain 0.5 gives 0.5 * 0.5 = 0.25.
TEST_F(CDSoundEngineTest, TheMixFollowsGainsAndTheMasterGain) {
    ASSERT_TRUE(load(0, 1.0));
    const float gains[] = {1.0f, 0.5f, 0.5f};
    for (int stage = 0; stage < 3; ++stage) {
        if (stage == 2) engine->setMasterGain(0.5f);  // a quarter of the first level now
        const ALuint id = engine->playSound(0, 0, 1.0f, 0.0f, gains[stage], false);
        ASSERT_NE(id, kNoFreeSource);
        sleepFor(0.15);
        engine->stopSound(id);
        // Silence between plays keeps them apart as separate loud stretches.
        sleepFor(0.08);
    }
    engine->setMute(true);
    engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
    sleepFor(0.12);
    closeEngine();

    const audio_test::Mix mix = audio_test::readMix();
    const std::vector<Stretch> loud = loudStretches(mix);
    ASSERT_EQ(loud.size(), 3u) << "three plays heard, the muted one not";
    auto level = [&](const Stretch& s, int channel) { return mix.rms(s.from + 0.02, s.to - 0.02, channel); };
    const double full = level(loud[0], -1);
    ASSERT_GT(full, 0.1);
    EXPECT_NEAR(level(loud[1], -1) / full, 0.5, 0.06);
    EXPECT_NEAR(level(loud[2], -1) / full, 0.25, 0.04);
    // Centred: both channels alike.
    EXPECT_NEAR(level(loud[0], 0) / level(loud[0], 1), 1.0, 0.05);
    // Covers everything after the third play, including the time when the muted sound was running.
    EXPECT_LT(mix.rms(loud[2].to + 0.02, mix.seconds()), 0.005) << "silence while muted";
}

}  // namespace
}  // namespace sound_test
}  // namespace bolt
