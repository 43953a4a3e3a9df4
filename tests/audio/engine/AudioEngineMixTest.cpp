// What the engine plays, heard in the wave backend's rendering. The backend mixes in real time, so
// each test plays a few hundred milliseconds; the checks are windows of signal and silence with
// margins for the mixer's latency. Moments are taken on the mix's own clock (mixNow), and each
// stretch lasts until the mix has grown by its length, so a mixer that runs late on a loaded
// machine moves nothing: the windows fall where the sound is in the file.

#include "tests/audio/engine/AudioEngineFixture.h"

namespace bolt {
namespace audio_test {

using experimental::AudioEngine;

class AudioEngineMixTest : public AudioEngineFixture {};

TEST_F(AudioEngineMixTest, PausedStretchIsSilentAndPlayingStretchesCarryTheTone) {
    std::string path = tone("a.wav", 0.2);
    ASSERT_TRUE(AudioEngine::lazyInit());
    MixMoment started;
    started.before = mixNow();
    ASSERT_GE(started.before, 0.0) << "the device has no clock";
    int id = AudioEngine::play2d(path, true);
    ASSERT_TRUE(waitPlaying(id, started));
    ASSERT_TRUE(pumpMix(0.3));
    MixMoment paused = atMix([&] { AudioEngine::pause(id); });
    ASSERT_TRUE(pumpMix(0.3));
    MixMoment resumed = atMix([&] { AudioEngine::resume(id); });
    ASSERT_TRUE(pumpMix(0.3));
    double ended = mixNow();
    // The backend drops the period under way when the device closes: the mix runs on past the end
    // of the last stretch before the engine ends.
    ASSERT_TRUE(pumpMix(0.1));
    AudioEngine::end();

    Mix mix = readMix();
    ASSERT_GT(mix.seconds(), ended);
    // The tone begins where the frame that started it was, one period late at most.
    double onset = mix.onset(0.05);
    ASSERT_GT(onset - started.before, -0.05);
    double playing = mix.rms(onset + 0.08, paused.before - 0.02);
    double silent = mix.rms(paused.after + 0.1, resumed.before - 0.02);
    double again = mix.rms(resumed.after + 0.1, ended - 0.02);
    // A 0.5 sine through a centred mono source: well above the silence.
    EXPECT_GT(playing, 0.1);
    EXPECT_LT(silent, 0.005);
    EXPECT_GT(again, 0.1);
}

TEST_F(AudioEngineMixTest, VolumeScalesTheMixAndAnEndedClipFallsSilent) {
    std::string loud = tone("loud.wav", 0.25), quiet = tone("quiet.wav", 0.25);
    ASSERT_TRUE(AudioEngine::lazyInit());
    MixMoment started;
    started.before = mixNow();
    ASSERT_GE(started.before, 0.0) << "the device has no clock";
    int a = AudioEngine::play2d(loud, true, 1.0f);
    ASSERT_TRUE(waitPlaying(a, started));
    ASSERT_TRUE(pumpMix(0.25));
    MixMoment quieter = atMix([&] { AudioEngine::setVolume(a, 0.25f); });
    ASSERT_TRUE(pumpMix(0.25));
    double t2 = mixNow();
    AudioEngine::setLoop(a, false);  // the clip plays out and ends
    int ended = -1;
    AudioEngine::setFinishCallback(a, [&](int id, const std::string&) { ended = id; });
    // The clip ends when the mixer has played it out: as late as the mixer runs.
    ASSERT_TRUE(pumpUntil([&] { return ended == a; }, 30.0));
    double t3 = mixNow();
    ASSERT_TRUE(pumpMix(0.2));
    double t4 = mixNow();
    ASSERT_TRUE(pumpMix(0.1));  // past the last window, as in the test above
    AudioEngine::end();

    Mix mix = readMix();
    ASSERT_GT(mix.seconds(), t4);
    double onset = mix.onset(0.05);
    ASSERT_GT(onset - started.before, -0.05);
    double full = mix.rms(onset + 0.08, quieter.before - 0.02);
    double quarter = mix.rms(quieter.after + 0.08, t2 - 0.02);
    ASSERT_GT(full, 0.05);
    EXPECT_NEAR(quarter / full, 0.25, 0.05);
    EXPECT_LT(mix.rms(t3 + 0.08, t4 - 0.02), 0.005);
}

TEST_F(AudioEngineMixTest, StreamedFilePlaysSeeksLoopsAndEnds) {
    // 8 kHz mono: 524289 frames are just over the one-buffer limit, so the file streams.
    std::string path = dir + "/stream.wav";
    ASSERT_TRUE(writeTone(path, 524289, 8000, 1, 440.0, 0.5));
    ASSERT_TRUE(AudioEngine::lazyInit());
    MixMoment started;
    started.before = mixNow();
    ASSERT_GE(started.before, 0.0) << "the device has no clock";
    int id = AudioEngine::play2d(path, true);
    ASSERT_TRUE(waitPlaying(id, started));
    float duration = AudioEngine::getDuration(id);
    EXPECT_NEAR(duration, 524289.0 / 8000.0, 1e-3);
    ASSERT_TRUE(pumpMix(0.35));
    double t1 = mixNow();
    EXPECT_GT(AudioEngine::getCurrentTime(id), 0.0f);

    // Near the end: the reader wraps to the start and the time to 0.
    ASSERT_TRUE(AudioEngine::setCurrentTime(id, duration - 0.15f));
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, duration));
    float before = AudioEngine::getCurrentTime(id);
    bool sawLate = false, wrapped = false;
    pumpUntil(
        [&] {
            float t = AudioEngine::getCurrentTime(id);
            sawLate = sawLate || t > duration - 0.3f;
            wrapped = sawLate && t < 0.5f;
            return wrapped;
        },
        30.0);
    EXPECT_TRUE(sawLate) << before;
    EXPECT_TRUE(wrapped);

    // Without the loop it plays to the end of the file and finishes.
    int finished = -1;
    AudioEngine::setFinishCallback(id, [&](int audioID, const std::string&) { finished = audioID; });
    AudioEngine::setLoop(id, false);
    ASSERT_TRUE(AudioEngine::setCurrentTime(id, duration - 0.2f));
    EXPECT_TRUE(pumpUntil([&] { return finished == id; }, 30.0));
    AudioEngine::end();

    Mix mix = readMix();
    double onset = mix.onset(0.05);
    EXPECT_GT(onset - started.before, -0.05);
    EXPECT_GT(mix.rms(onset + 0.08, t1 - 0.02), 0.1);
}

}  // namespace audio_test
}  // namespace bolt
