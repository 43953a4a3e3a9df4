#pragma once

// The sound engine's tests: a fresh engine per test on the wave backend (see
// tests/audio/engine/WaveBackend.cpp), tones made in memory, and a clock from the device's start
// so that checks of the rendered mix can name their moments.

#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "bolt/audio/ios/sound/CDNotifications.h"
#include "bolt/audio/ios/sound/CDSoundEngine.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "tests/audio/engine/AudioTestSupport.h"

namespace bolt {
namespace sound_test {

// Interleaved 16-bit samples of a sine tone.
inline std::vector<int16_t> tone(double seconds, int rate = 44100, int channels = 1, double amplitude = 0.5,
                                 double frequency = 440.0) {
    const size_t frames = size_t(seconds * rate);
    std::vector<int16_t> samples(frames * size_t(channels));
    for (size_t f = 0; f < frames; ++f) {
        const double v = amplitude * std::sin(2.0 * M_PI * frequency * double(f) / rate);
        for (int c = 0; c < channels; ++c)
            samples[f * size_t(channels) + size_t(c)] = int16_t(std::lround(v * 32767.0));
    }
    return samples;
}

inline void sleepFor(double seconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(int64_t(seconds * 1e6)));
}

// Stretches of the rendered mix that are loud (any channel's level above the threshold) or
// quiet, found from the mix itself in windows of 10 ms: the mixer may fall behind the wall clock
// on a loaded machine, so checks follow the sound rather than the moments calls were made.
struct Stretch {
    bool loud;
    double from, to;
    double length() const { return to - from; }
};

inline std::vector<Stretch> stretches(const audio_test::Mix& mix, double threshold = 0.03) {
    std::vector<Stretch> found;
    const double window = 0.01;
    for (double t = 0.0; t + window <= mix.seconds() + 1e-9; t += window) {
        bool loud = false;
        for (int c = 0; c < mix.channels; ++c) loud = loud || mix.rms(t, t + window, c) > threshold;
        if (!found.empty() && found.back().loud == loud) {
            found.back().to = t + window;
        } else {
            found.push_back({loud, t, t + window});
        }
    }
    return found;
}

// The loud stretches of at least the given length (shorter ones are edges of a fade or a click).
inline std::vector<Stretch> loudStretches(const audio_test::Mix& mix, double atLeast = 0.05) {
    std::vector<Stretch> loud;
    for (const Stretch& s : stretches(mix)) {
        if (s.loud && s.length() >= atLeast) loud.push_back(s);
    }
    return loud;
}

class SoundEngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine = new CDSoundEngine();
        ASSERT_TRUE(engine->init());
        started = std::chrono::steady_clock::now();
        ASSERT_EQ(engine->sourceTotal(), CD_SOURCE_LIMIT);
    }
    void TearDown() override {
        pool.clear();
        closeEngine();
        CDNotificationCenter::reset();
    }
    // The device closes with the engine, which completes the rendered file.
    void closeEngine() {
        if (engine) engine->release();
        engine = nullptr;
    }
    // Seconds since the engine opened its device (the start of the rendered mix).
    double now() const { return audio_test::secondsSince(started); }

    bool load(int soundId, double seconds, int channels = 1, double amplitude = 0.5) {
        const std::vector<int16_t> pcm = tone(seconds, 44100, channels, amplitude);
        return engine->loadBufferFromData(soundId, pcm.data(),
                                          channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                                          ALsizei(pcm.size() * sizeof(int16_t)), 44100);
    }
    ALint stateOf(ALuint source) {
        CDContextScope scope(engine->openALContext());
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state;
    }

    AutoreleasePool pool{"sound-test"};
    CDSoundEngine* engine = nullptr;
    std::chrono::steady_clock::time_point started;
};

}  // namespace sound_test
}  // namespace bolt
