#pragma once

// The audio manager's tests: a fresh manager (and so a fresh sound engine and device) per test on
// the wave backend, tone files in a scratch folder, and the main run loop pumped so that the long
// player's finish reaches the manager as it does in the client.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "bolt/audio/ios/manager/CDAudioManager.h"
#include "bolt/audio/ios/sound/CDNotifications.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "sim/AudioSession.h"
#include "sim/RunLoop.h"
#include "tests/audio/engine/AudioTestSupport.h"
#include "tests/audio/sound/SoundTestSupport.h"

namespace bolt {
namespace manager_test {

// Runs the main run loop's posted tasks for a while of real time.
inline void runMainLoop(double seconds) {
    auto start = std::chrono::steady_clock::now();
    do {
        sim::RunLoop::main().runOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (audio_test::secondsSince(start) < seconds);
}

template <class Condition>
bool runMainLoopUntil(Condition condition, double timeout = 30.0) {
    auto start = std::chrono::steady_clock::now();
    while (!condition()) {
        if (audio_test::secondsSince(start) > timeout) return false;
        runMainLoop(0.01);
    }
    return true;
}

class ManagerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        sim::AudioSession::reset();
        CDAudioManager::end();
        CDAudioManager::setSessionRetryDelay(0.5);
        dir = audio_test::makeScratchDir();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        pool.clear();
        CDAudioManager::end();
        runMainLoop(0.0);
        CDNotificationCenter::reset();
        sim::AudioSession::reset();
        audio_test::removeScratchDir(dir);
    }
    // A mono tone file of that length in the scratch folder.
    std::string toneFile(const std::string& name, double seconds, double amplitude = 0.5,
                         double frequency = 440.0) {
        const std::string path = dir + "/" + name;
        EXPECT_TRUE(audio_test::writeTone(path, int64_t(seconds * 44100), 44100, 1, frequency, amplitude));
        return path;
    }
    // The manager in a mode.
    CDAudioManager* manager(int mode = EFFECTS_AND_MUSIC) {
        CDAudioManager::configure(mode);
        return CDAudioManager::sharedManager();
    }
    // The manager's device, whose clock (audio_test::mixClock) says where in the rendered file a
    // moment lands; null without a manager.
    static ALCdevice* mixDevice() {
        CDAudioManager* m = CDAudioManager::existingManager();
        return m && m->soundEngine() ? alcGetContextsDevice(m->soundEngine()->openALContext()) : nullptr;
    }
    static double mixNow() { return audio_test::mixClock(mixDevice()); }
    // Runs the main run loop until the mix has grown by the seconds (audio_test::waitMix).
    static bool runMix(double seconds, double timeout = 30.0) {
        return audio_test::waitMix(
            mixDevice(), seconds,
            [](auto condition, double limit) { return runMainLoopUntil(condition, limit); }, timeout);
    }
    template <class Call>
    static audio_test::MixMoment atMix(Call call) {
        return audio_test::atMix(mixDevice(), call);
    }
    // Waits until the channel's music is heard. Its player's own thread starts it in the mix, late on
    // a loaded machine, and its position runs with the mix from then: `at` is the position first
    // seen moving and `heard` brackets that reading on the mix's clock.
    static bool waitHeard(CDLongAudioSource* channel, double& at, audio_test::MixMoment& heard,
                          double timeout = 30.0) {
        if (!channel || !channel->audioSourcePlayer()) return false;
        at = 0.0;
        return runMainLoopUntil(
            [&] {
                heard = atMix([&] { at = channel->audioSourcePlayer()->currentTime(); });
                return at > 0.0;
            },
            timeout);
    }
    // Closes the device, which completes the rendered file, and reads it.
    audio_test::Mix finishMix() {
        CDAudioManager::end();
        return audio_test::readMix();
    }

    AutoreleasePool pool{"manager-test"};
    std::string dir;
};

}  // namespace manager_test
}  // namespace bolt
