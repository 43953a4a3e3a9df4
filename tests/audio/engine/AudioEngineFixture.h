#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bolt/audio/ios/engine/AudioEngine.h"
#include "bolt/audio/ios/engine/AudioEngineImpl.h"
#include "bolt/foundation/Log.h"
#include "sim/AudioSession.h"
#include "tests/audio/engine/AudioTestSupport.h"

namespace bolt {
namespace audio_test {

// Each test gets a scratch folder for its sound files; the engine is ended afterwards, so the
// next test starts with no implementation, no records and a fresh device.
class AudioEngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = makeScratchDir();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        experimental::AudioEngine::end();
        experimental::AudioEngine::setMaxAudioInstance(experimental::kMaxAudioInstances);
        sim::AudioSession::reset();
        removeScratchDir(dir);
    }
    // A mono 44.1 kHz tone of the given length in the scratch folder.
    std::string tone(const std::string& name, double seconds, int channels = 1, int rate = 44100) {
        std::string path = dir + "/" + name;
        EXPECT_TRUE(writeTone(path, int64_t(seconds * rate), rate, channels));
        return path;
    }
    std::string file(const std::string& name, const std::string& bytes) {
        std::string path = dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }
    static experimental::AudioEngineImpl* impl() {
        return experimental::audio_detail::currentAudioEngineImpl();
    }
    // The engine's device; null without an engine.
    static ALCdevice* mixDevice() {
        experimental::AudioEngineImpl* engine = impl();
        return engine && engine->context() ? alcGetContextsDevice(engine->context()) : nullptr;
    }
    // Where the engine's mix is now, in seconds from its start (mixClock); -1 without an engine.
    static double mixNow() { return mixClock(mixDevice()); }
    // Pumps until the mix has grown by the seconds (waitMix).
    static bool pumpMix(double seconds, double timeout = 30.0) {
        return waitMix(
            mixDevice(), seconds, [](auto condition, double limit) { return pumpUntil(condition, limit); },
            timeout);
    }
    template <class Call>
    static MixMoment atMix(Call call) {
        return audio_test::atMix(mixDevice(), call);
    }
    // Waits until the sound plays; `began` (its `before` set by the caller before asking to play)
    // brackets the frame that started it.
    static bool waitPlaying(int id, MixMoment& began, double timeout = 10.0) {
        return pumpUntil(
            [&] {
                if (experimental::AudioEngine::getState(id) == experimental::AudioEngine::PLAYING) {
                    began.after = mixNow();
                    return true;
                }
                began.before = mixNow();
                return false;
            },
            timeout);
    }
    static bool waitPlaying(int id, double timeout = 10.0) {
        return pumpUntil(
            [id] { return experimental::AudioEngine::getState(id) == experimental::AudioEngine::PLAYING; },
            timeout);
    }

    std::string dir;
};

}  // namespace audio_test
}  // namespace bolt
