// What the engine plays, heard in the wave backend's rendering. The backend mixes in real time, so
// each test plays a few hundred milliseconds; the checks are windows of signal and silence with
// margins for the mixer's latency.

#include <chrono>

#include "tests/audio/engine/AudioEngineFixture.h"

namespace bolt {
namespace audio_test {

using experimental::AudioEngine;
using Clock = std::chrono::steady_clock;

class AudioEngineMixTest : public AudioEngineFixture {};

TEST_F(AudioEngineMixTest, PausedStretchIsSilentAndPlayingStretchesCarryTheTone) {
    std::string path = tone("a.wav", 0.2);
    ASSERT_TRUE(AudioEngine::lazyInit());
    Clock::time_point opened = Clock::now();  // the device opened: time 0 of the mix
    int id = AudioEngine::play2d(path, true);
    ASSERT_TRUE(waitPlaying(id));
    double started = secondsSince(opened);
    pump(0.3);
    AudioEngine::pause(id);
    double paused = secondsSince(opened);
    pump(0.3);
    AudioEngine::resume(id);
    double resumed = secondsSince(opened);
    pump(0.3);
    double ended = secondsSince(opened);
    AudioEngine::end();

    Mix mix = readMix();
    ASSERT_GT(mix.seconds(), ended);
    // The mixer renders ahead of the clock by its buffering; the tone's onset gives the offset.
    double lag = mix.onset(0.05) - started;
    ASSERT_GT(lag, -0.05);
    started += lag, paused += lag, resumed += lag, ended += lag;
    double playing = mix.rms(started + 0.08, paused - 0.02);
    double silent = mix.rms(paused + 0.1, resumed - 0.02);
    double again = mix.rms(resumed + 0.1, ended - 0.02);
    // A 0.5 sine through a centred mono source: well above the silence.
    EXPECT_GT(playing, 0.1);
    EXPECT_LT(silent, 0.005);
    EXPECT_GT(again, 0.1);
}

TEST_F(AudioEngineMixTest, VolumeScalesTheMixAndAnEndedClipFallsSilent) {
    std::string loud = tone("loud.wav", 0.25), quiet = tone("quiet.wav", 0.25);
    ASSERT_TRUE(AudioEngine::lazyInit());
    Clock::time_point opened = Clock::now();
    int a = AudioEngine::play2d(loud, true, 1.0f);
    ASSERT_TRUE(waitPlaying(a));
    double t0 = secondsSince(opened);
    pump(0.25);
    double t1 = secondsSince(opened);
    AudioEngine::setVolume(a, 0.25f);
    pump(0.25);
    double t2 = secondsSince(opened);
    AudioEngine::setLoop(a, false);  // the clip plays out and ends
    int ended = -1;
    AudioEngine::setFinishCallback(a, [&](int id, const std::string&) { ended = id; });
    ASSERT_TRUE(pumpUntil([&] { return ended == a; }));
    double t3 = secondsSince(opened);
    pump(0.2);
    double t4 = secondsSince(opened);
    AudioEngine::end();

    Mix mix = readMix();
    double lag = mix.onset(0.05) - t0;
    ASSERT_GT(lag, -0.05);
    t0 += lag, t1 += lag, t2 += lag, t3 += lag, t4 += lag;
    double full = mix.rms(t0 + 0.08, t1 - 0.02);
    double quarter = mix.rms(t1 + 0.08, t2 - 0.02);
    ASSERT_GT(full, 0.05);
    EXPECT_NEAR(quarter / full, 0.25, 0.05);
    EXPECT_LT(mix.rms(t3 + 0.08, t4 - 0.02), 0.005);
}

TEST_F(AudioEngineMixTest, StreamedFilePlaysSeeksLoopsAndEnds) {
    // 8 kHz mono: 524289 frames are just over the one-buffer limit, so the file streams.
    std::string path = dir + "/stream.wav";
    ASSERT_TRUE(writeTone(path, 524289, 8000, 1, 440.0, 0.5));
    ASSERT_TRUE(AudioEngine::lazyInit());
    Clock::time_point opened = Clock::now();
    int id = AudioEngine::play2d(path, true);
    ASSERT_TRUE(waitPlaying(id));
    double started = secondsSince(opened);
    float duration = AudioEngine::getDuration(id);
    EXPECT_NEAR(duration, 524289.0 / 8000.0, 1e-3);
    pump(0.35);
    double t1 = secondsSince(opened);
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
        2.0);
    EXPECT_TRUE(sawLate) << before;
    EXPECT_TRUE(wrapped);

    // Without the loop it plays to the end of the file and finishes.
    int finished = -1;
    AudioEngine::setFinishCallback(id, [&](int audioID, const std::string&) { finished = audioID; });
    AudioEngine::setLoop(id, false);
    ASSERT_TRUE(AudioEngine::setCurrentTime(id, duration - 0.2f));
    EXPECT_TRUE(pumpUntil([&] { return finished == id; }, 3.0));
    AudioEngine::end();

    Mix mix = readMix();
    double lag = mix.onset(0.05) - started;
    EXPECT_GT(lag, -0.05);
    EXPECT_GT(mix.rms(started + lag + 0.08, t1 + lag - 0.02), 0.1);
}

}  // namespace audio_test
}  // namespace bolt
