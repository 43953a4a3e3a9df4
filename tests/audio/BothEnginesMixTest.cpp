// Both sound engines at once, heard in the one rendered mix: the two-channel engine's music and the
// numbered engine's effect, whichever starts first and whichever ends first. The device is shared,
// so the mix's clock (audio_test::mixClock) is the file's time from either engine.

#include <algorithm>
#include <cmath>

#include "bolt/audio/ios/engine/AudioEngine.h"
#include "bolt/audio/ios/engine/AudioEngineImpl.h"
#include "bolt/audio/ios/manager/SimpleAudioEngine.h"
#include "tests/audio/manager/ManagerTestSupport.h"

namespace bolt {
namespace manager_test {
namespace {

using experimental::AudioEngine;

class BothEnginesMixTest : public ManagerFixture {
protected:
    void TearDown() override {
        AudioEngine::end();
        SimpleSound::SimpleAudioEngine::end();
        ManagerFixture::TearDown();
    }
    // The device of whichever engine is still there.
    static ALCdevice* device() {
        if (experimental::AudioEngineImpl* impl = experimental::audio_detail::currentAudioEngineImpl())
            if (impl->context()) return alcGetContextsDevice(impl->context());
        return mixDevice();
    }
    static double now() { return audio_test::mixClock(device()); }
    // Runs both engines' main-thread work (the run loop for the music, frames for the effect)
    // until the mix has grown by the seconds.
    static bool play(double seconds) {
        return audio_test::waitMix(device(), seconds, [](auto condition, double limit) {
            return audio_test::pumpUntil(
                [&] {
                    sim::RunLoop::main().runOnce();
                    return condition();
                },
                limit);
        });
    }
};

// The amplitude of one frequency in the left channel between two times (a Goertzel filter), so that
// each engine's tone is found in the mix whatever else plays over it.
double toneLevel(const audio_test::Mix& mix, double from, double to, double frequency) {
    const int64_t first = int64_t(from * mix.rate), last = int64_t(to * mix.rate);
    const int64_t frames = int64_t(mix.samples.size()) / std::max(mix.channels, 1);
    if (first < 0 || last > frames || last <= first) return 0.0;
    const double k = 2.0 * std::cos(2.0 * M_PI * frequency / mix.rate);
    double s1 = 0.0, s2 = 0.0;
    for (int64_t f = first; f < last; ++f) {
        const double s0 = mix.samples[size_t(f * mix.channels)] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / double(last - first);
}

TEST_F(BothEnginesMixTest, TheMixHoldsEachEnginesToneForAsLongAsItPlays) {
    constexpr double kMusicPitch = 440.0, kEffectPitch = 1000.0;
    struct Case {
        const char* name;
        bool musicFirst;  // which engine opens the device
        bool effectEndsFirst;
    } cases[] = {
        {"music-first", true, true},
        {"effect-first", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string music = toneFile(std::string(c.name) + "-music.wav", 0.4, 0.3, kMusicPitch);
        const std::string effect = toneFile(std::string(c.name) + "-effect.wav", 0.3, 0.5, kEffectPitch);
        audio_test::MixMoment musicHeard, effected;
        const auto startMusic = [&] {
            CDAudioManager::configure(EFFECTS_AND_MUSIC);
            SimpleSound::SimpleAudioEngine* simple = SimpleSound::SimpleAudioEngine::getInstance();
            ASSERT_NE(simple, nullptr);
            simple->playBackgroundMusic(music.c_str(), true);
            double at = 0.0;
            ASSERT_TRUE(waitHeard(CDAudioManager::sharedManager()->backgroundMusic(), at, musicHeard));
        };
        const auto startEffect = [&] {
            ASSERT_TRUE(AudioEngine::lazyInit());
            // Looping when the music's engine ends first, so that the effect is what is left.
            int id = experimental::kInvalidAudioId;
            effected =
                audio_test::atMix(device(), [&] { id = AudioEngine::play2d(effect, !c.effectEndsFirst); });
            ASSERT_NE(id, experimental::kInvalidAudioId);
            ASSERT_TRUE(
                audio_test::pumpUntil([id] { return AudioEngine::getState(id) == AudioEngine::PLAYING; }));
        };
        if (c.musicFirst) {
            ASSERT_NO_FATAL_FAILURE(startMusic());
            ASSERT_NO_FATAL_FAILURE(startEffect());
        } else {
            ASSERT_NO_FATAL_FAILURE(startEffect());
            ASSERT_NO_FATAL_FAILURE(startMusic());
        }
        ASSERT_TRUE(play(1.2));
        // The first engine to end leaves the other playing on: the device stays open for it.
        const double firstEnded = now();
        if (c.effectEndsFirst) {
            AudioEngine::end();
        } else {
            SimpleSound::SimpleAudioEngine::end();
        }
        ASSERT_TRUE(play(0.5)) << "the mix stopped with the first engine";
        const double lastEnded = now();
        // The backend drops the period under way when the device closes.
        ASSERT_TRUE(play(0.1));
        AudioEngine::end();
        SimpleSound::SimpleAudioEngine::end();

        const audio_test::Mix mix = audio_test::readMix();
        ASSERT_GT(mix.seconds(), lastEnded);
        // Each tone in every tenth of a second from where it was heard to where its engine ended.
        const auto heardThroughout = [&](double pitch, double from, double to) {
            EXPECT_LT(from + 0.5, to);
            for (double t = from + 0.05; t + 0.1 <= to - 0.05; t += 0.1)
                if (toneLevel(mix, t, t + 0.1, pitch) < 0.05)
                    return ::testing::AssertionFailure()
                           << pitch << " Hz missing at " << t << " s of " << mix.seconds() << " s";
            return ::testing::AssertionSuccess();
        };
        const double musicTo = c.effectEndsFirst ? lastEnded : firstEnded;
        EXPECT_TRUE(heardThroughout(kMusicPitch, musicHeard.after, musicTo));
        if (c.effectEndsFirst) {
            // Played once: heard where it was started, gone once it was over.
            EXPECT_GT(toneLevel(mix, effected.after + 0.05, effected.after + 0.2, kEffectPitch), 0.1);
            EXPECT_LT(toneLevel(mix, firstEnded - 0.3, firstEnded, kEffectPitch), 0.02);
        } else {
            EXPECT_TRUE(heardThroughout(kEffectPitch, effected.after, lastEnded));
            EXPECT_LT(toneLevel(mix, firstEnded + 0.15, lastEnded - 0.05, kMusicPitch), 0.02);
        }
    }
}

}  // namespace
}  // namespace manager_test
}  // namespace bolt
