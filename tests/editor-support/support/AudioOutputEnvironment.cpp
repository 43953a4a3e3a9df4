// The sound output of this test program is chosen once, before any test: OpenAL decides its backend
// at its first call, and several suites (layouts with audio components, the audio component itself)
// reach it in whichever order the tests run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sim/AudioOutput.h"

namespace {

class AudioOutputEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The null backend, unless the environment names one: no test here listens, and probing
        // for a sound card costs a child process.
        setenv("ALSOFT_DRIVERS", "null", 0);
        std::string error;
        ASSERT_TRUE(sim::AudioOutput::configure("", error)) << error;
    }
};

const ::testing::Environment* const kAudioOutput = ::testing::AddGlobalTestEnvironment(new AudioOutputEnvironment);

}  // namespace
