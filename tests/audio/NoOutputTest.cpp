// A program that plays nothing (a fuzzer reading layouts that carry sound components) asks for no
// output: both engines then start without a device, what they are asked to play goes nowhere, and
// OpenAL loads none of the machine's sound libraries (a sound server's client, where installed),
// which would otherwise move what the program maps after them.

#include <AL/alc.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "bolt/audio/ios/engine/AudioEngine.h"
#include "bolt/audio/ios/manager/SimpleAudioEngine.h"
#include "sim/AudioOutput.h"
#include "tests/audio/engine/AudioTestSupport.h"

namespace bolt {
namespace {

std::set<std::string> mappedLibraries() {
    std::set<std::string> libraries;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t path = line.find('/');
        if (path != std::string::npos && line.find(".so", path) != std::string::npos)
            libraries.insert(line.substr(path));
    }
    return libraries;
}

TEST(NoOutputTest, TheEnginesPlayNowhereAndNoSoundLibraryIsLoaded) {
    const std::string dir = audio_test::makeScratchDir();
    ASSERT_FALSE(dir.empty());
    const std::string tone = dir + "/tone.wav";
    ASSERT_TRUE(audio_test::writeTone(tone, 4410, 44100, 1));
    // In a process of its own: OpenAL picks its backend once per process, and this program's other
    // tests play through the wave backend.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::set<std::string> before = mappedLibraries();
            sim::AudioOutput::configureNone();
            SimpleSound::SimpleAudioEngine* simple = SimpleSound::SimpleAudioEngine::getInstance();
            simple->preloadEffect(tone.c_str());
            simple->playEffect(tone.c_str());
            simple->playBackgroundMusic(tone.c_str());
            experimental::AudioEngine::play2d(tone);
            const bool noDevice = sim::AudioOutput::openDevice() == nullptr && alcGetCurrentContext() == nullptr;
            const std::set<std::string> after = mappedLibraries();
            for (const std::string& library : after)
                if (!before.count(library)) std::fprintf(stderr, "loaded: %s\n", library.c_str());
            experimental::AudioEngine::end();
            SimpleSound::SimpleAudioEngine::end();
            if (!noDevice) std::fprintf(stderr, "a device or a context was opened\n");
            std::exit(noDevice && after == before ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace bolt
