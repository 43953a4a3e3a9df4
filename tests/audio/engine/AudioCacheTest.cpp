/*
 * Loads generated tone files into an AudioCache on the test's own thread and checks whether the
 * sound is held whole in one OpenAL buffer or set up for streaming. The fixture starts the engine
 * first, since the buffers need a current context. The second test puts a player on a streamed
 * cache and checks which seek and loop requests it accepts.
 */
#include "bolt/audio/ios/engine/AudioCache.h"
#include "tests/audio/engine/AudioEngineFixture.h"

namespace bolt {
namespace audio_test {

using experimental::AudioCache;

class AudioCacheTest : public AudioEngineFixture {
protected:
    void SetUp() override {
        AudioEngineFixture::SetUp();
        ASSERT_TRUE(experimental::AudioEngine::lazyInit());  // a current OpenAL context for the buffers
    }
};

TEST_F(AudioCacheTest, PcmUpToOneMebibyteIsOneBufferAndLargerStreams) {
    struct Case {
        int64_t frames;
        int channels;
        bool streams;
        ALenum format;
    } cases[] = {{524288, 1, false, AL_FORMAT_MONO16},   // exactly 1048576 bytes
                 {524289, 1, true, AL_FORMAT_MONO16},    // 1048578 bytes
                 {262145, 2, true, AL_FORMAT_STEREO16},  // 1048580 bytes
                 {2205, 2, false, AL_FORMAT_STEREO16}};  // under 0.3 s: read in one piece
    for (const Case& c : cases) {
        std::string path = dir + "/t.wav";
        ASSERT_TRUE(writeTone(path, c.frames, 44100, c.channels));
        AudioCache cache;
        int callbacks = 0;
        // Registered before the load, so it must have run exactly once by the time readDataTask
        // returns.
        cache.addReadyCallback([&] { ++callbacks; });
        cache.fullPath = path;
        cache.readDataTask();
        EXPECT_TRUE(cache.ready) << c.frames;
        EXPECT_EQ(callbacks, 1);
        EXPECT_EQ(cache.pcmSize, c.frames * 2 * c.channels);
        EXPECT_EQ(cache.alFormat, c.format);
        EXPECT_EQ(cache.bytesPerFrame, 2 * c.channels);
        EXPECT_EQ(cache.sampleRate, 44100);
        EXPECT_NEAR(cache.duration, double(c.frames) / 44100.0, 1e-4);
        if (c.streams) {
            // 4410 frames are a tenth of a second at 44100 Hz: 8820 bytes per buffer in mono,
            // 17640 in stereo.
            EXPECT_EQ(cache.streamBufferFrames, 4410u) << c.frames;
            for (int i = 0; i < 3; ++i) EXPECT_EQ(cache.streamBufferSizes[i], int32_t(4410 * 2 * c.channels));
            EXPECT_EQ(cache.pcmData, nullptr);
        } else {
            EXPECT_EQ(cache.streamBufferFrames, 0u) << c.frames;
            EXPECT_EQ(cache.bytesRead, cache.pcmSize);
            // Without the static-buffer extension the data is copied in: the buffer is never empty.
            ALint size = 0;
            alGetBufferi(cache.alBuffer, AL_SIZE, &size);
            EXPECT_EQ(size, cache.pcmSize);
            // The last and middle values are ORed, so one of them may be zero where the tone
            // crosses it; only both being zero fails.
            EXPECT_NE(cache.pcmData[c.frames * c.channels - 1] | cache.pcmData[c.frames * c.channels / 2], 0);
        }
        // Ready already: a late callback runs at once.
        cache.addReadyCallback([&] { ++callbacks; });
        EXPECT_EQ(callbacks, 2);
    }
}

TEST_F(AudioCacheTest, StreamSeekAndLoopSettersCheckTheirArguments) {
    std::string path = dir + "/long.wav";
    // 600000 mono frames make 1200000 bytes, over the 1048576 limit, so this sound streams; it
    // lasts about 13.6 s.
    ASSERT_TRUE(writeTone(path, 600000, 44100, 1));
    AudioCache cache;
    cache.fullPath = path;
    cache.readDataTask();
    ASSERT_TRUE(cache.ready);
    experimental::AudioPlayer player;
    player.cache = &cache;
    struct Case {
        float t;
        bool ok;
    } cases[] = {
        {-0.1f, false}, {cache.duration, false}, {cache.duration + 1, false}, {0.0f, true}, {1.5f, true}};
    // Accepted times run from 0 up to but not including the duration.
    for (const Case& c : cases) EXPECT_EQ(player.seekStream(c.t), c.ok) << c.t;
    EXPECT_TRUE(player.seekPending);
    EXPECT_TRUE(player.setStreamLoop(true));
    // Once the stream is told to exit, both setters refuse, and loop keeps the true set just
    // before.
    player.exitStream = true;
    EXPECT_FALSE(player.setStreamLoop(false));
    EXPECT_TRUE(player.loop);
    EXPECT_FALSE(player.seekStream(0.5f));
    player.cache = nullptr;
}

}  // namespace audio_test
}  // namespace bolt
