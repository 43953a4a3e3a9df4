#include <AL/alc.h>

#include <algorithm>
#include <fstream>

#include "tests/audio/engine/AudioEngineFixture.h"

namespace bolt {
namespace audio_test {

using experimental::AudioEngine;

class AudioEngineImplTest : public AudioEngineFixture {};

TEST_F(AudioEngineImplTest, TwoPlaysBeforeTheDecodeShareOneCacheAndBothStart) {
    std::string path = tone("a.wav", 0.4);
    int a = AudioEngine::play2d(path, true);
    int b = AudioEngine::play2d(path, true);
    EXPECT_EQ(impl()->cachedFiles(), 1u);
    EXPECT_TRUE(waitPlaying(a));
    EXPECT_TRUE(waitPlaying(b));
    EXPECT_EQ(impl()->sourcesInUse(), 2);
}

TEST_F(AudioEngineImplTest, UndecodableFilesEndEveryWaitingInstanceThroughItsCallback) {
    // A file that is no audio, one with three channels and a FLAC file cut short of what its
    // header announces are each refused with a line, and their instances end in the next tick.
    std::string threeChannels = dir + "/three.wav";
    ASSERT_TRUE(writeTone(threeChannels, 4410, 44100, 3));
    std::string flac = dir + "/cut.flac";
    ASSERT_TRUE(writeTone(flac, 22050, 44100, 1, 440.0, 0.5, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    std::ifstream in(flac, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string cut = file("cut-short.flac", bytes.substr(0, bytes.size() / 2));
    struct Case {
        std::string path, message;
    } cases[] = {{file("junk.wav", std::string(200, 'x')), "ExtAudioFileOpenURL FAILED"},
                 {threeChannels, "Unsupported Format, channel count is greater than stereo"},
                 {cut, "is truncated"}};
    for (const Case& c : cases) {
        LogCapture log;
        std::vector<std::pair<int, std::string>> ended;
        int a = AudioEngine::play2d(c.path);
        int b = AudioEngine::play2d(c.path);
        ASSERT_NE(a, -1) << c.path;
        for (int id : {a, b})
            AudioEngine::setFinishCallback(
                id, [&](int audioID, const std::string& p) { ended.emplace_back(audioID, p); });
        // A loaded two-core machine may take seconds to start the loader thread and decode; the
        // wait is generous, what must happen is the same.
        ASSERT_TRUE(pumpUntil([&] { return ended.size() == 2; }, 10.0)) << c.path;
        // Both end, in either order: the second play may join a decode that has already failed.
        EXPECT_EQ(std::min(ended[0].first, ended[1].first), std::min(a, b));
        EXPECT_EQ(std::max(ended[0].first, ended[1].first), std::max(a, b));
        EXPECT_EQ(ended[0].second, c.path);
        EXPECT_EQ(ended[1].second, c.path);
        EXPECT_EQ(AudioEngine::getState(a), -1);
        EXPECT_EQ(impl()->cachedFiles(), 0u) << c.path;
        EXPECT_EQ(impl()->sourcesInUse(), 0);
        EXPECT_TRUE(log.contains(c.message)) << log.text();
    }
}

TEST_F(AudioEngineImplTest, AllSourcesBusyRefusesUntilTheTickFreesEndedOnes) {
    std::string path = tone("a.wav", 0.05);
    ASSERT_TRUE(AudioEngine::lazyInit());
    experimental::AudioEngineImpl* engine = impl();
    std::vector<int> ids;
    for (int i = 0; i < 32; ++i) ids.push_back(engine->play2d(path, false, 1.0f));
    EXPECT_EQ(ids.back(), 31);
    EXPECT_EQ(engine->play2d(path, false, 1.0f), -1);
    // The clips end by themselves; only the tick gives their sources back.
    ASSERT_TRUE(pumpUntil([&] { return engine->sourcesInUse() == 0; }));
    EXPECT_EQ(engine->play2d(path, false, 1.0f), 32);
}

TEST_F(AudioEngineImplTest, StopWhileLoadingFreesTheSourceAndNothingPlaysLater) {
    std::string path = tone("a.wav", 0.3);
    int calls = 0;
    int id = AudioEngine::play2d(path);
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++calls; });
    AudioEngine::stop(id);
    EXPECT_EQ(impl()->sourcesInUse(), 0);
    pump(0.5);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(impl()->isTickScheduled());
}

TEST_F(AudioEngineImplTest, InterruptionSuspendsAndRestoresTheContext) {
    ASSERT_TRUE(AudioEngine::lazyInit());
    ALCcontext* context = impl()->context();
    EXPECT_EQ(alcGetCurrentContext(), context);
    sim::AudioSession::injectInterruption(sim::kAudioSessionInterruptionBegan);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // Calls during the interruption leave it in force.
    impl()->makeContextCurrent();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    sim::AudioSession::setActivationStatus(561015905);
    LogCapture log;
    sim::AudioSession::injectInterruption(sim::kAudioSessionInterruptionEnded);
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_EQ(sim::AudioSession::activationCalls(), 1);
    EXPECT_TRUE(log.contains("Error setting audio session active! 561015905"));
    sim::AudioSession::injectInterruption(7);  // unknown kinds do nothing
    EXPECT_EQ(alcGetCurrentContext(), context);
    AudioEngine::end();
    EXPECT_EQ(sim::AudioSession::interruptionObserverCount(), 0);
}

TEST_F(AudioEngineImplTest, AnotherContextMadeCurrentDoesNotTakeThisEnginesCalls) {
    std::string path = tone("a.wav", 0.3);
    ASSERT_TRUE(AudioEngine::lazyInit());
    // A second device and context, current for the process, as a second engine would leave it.
    ALCdevice* device = alcOpenDevice(nullptr);
    ASSERT_NE(device, nullptr);
    ALCcontext* other = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(other);
    int id = AudioEngine::play2d(path, true);
    EXPECT_TRUE(waitPlaying(id));
    EXPECT_EQ(alcGetCurrentContext(), impl()->context());
    AudioEngine::end();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(other);
    alcCloseDevice(device);
}

}  // namespace audio_test
}  // namespace bolt
