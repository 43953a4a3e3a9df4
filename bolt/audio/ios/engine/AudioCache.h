#pragma once

#include <AL/al.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "bolt/audio/ios/engine/AudioFileReader.h"

namespace bolt {
namespace experimental {

// PCM larger than this streams in 0.1 s chunks; up to it, the whole file lives in one buffer.
constexpr int32_t kStreamThreshold = 1048576;
constexpr float kStreamChunkSeconds = 0.1f;
constexpr int kStreamChunkCount = 3;
// The largest PCM a file may announce. Its header is outside input: a file that claims more (or a
// frame count that overflows) is refused rather than trusted.
constexpr int64_t kMaxPcmBytes = 0x7fffffff;
// Rates outside this range are refused: chunk sizes are derived from the rate.
constexpr double kMinSampleRate = 1000.0;
constexpr double kMaxSampleRate = 384000.0;

// One decoded audio file of the audio-instance engine, shared by every player of its path. The
// decode runs once on a loader thread (readDataTask); players that start before it is ready wait
// in the ready callbacks.
class AudioCache {
public:
    AudioCache();
    ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    void readDataTask();
    // Main thread: runs at once (under the lock) once the decode has ended, ready or failed, else
    // when it ends.
    void addReadyCallback(const std::function<void()>& callback);
    void runReadyCallbacks();

    int32_t pcmSize = 0;
    ALenum alFormat = 0;
    int32_t sampleRate = 0;
    float duration = 0.0f;
    int32_t bytesPerFrame = 0;
    AudioStreamBasicDescription clientFormat;

    ALuint alBuffer = 0;
    int16_t* pcmData = nullptr;
    std::atomic<int64_t> bytesRead{0};

    int16_t* streamBuffers[kStreamChunkCount] = {nullptr, nullptr, nullptr};
    int32_t streamBufferSizes[kStreamChunkCount] = {0, 0, 0};
    uint32_t streamBufferFrames = 0;
    uint32_t streamBufferBytes = 0;

    std::atomic<bool> ready{false};
    // The decode has ended and its callbacks ran: a callback added later runs at once, so a play
    // that joins a cache whose decode already failed still ends.
    bool callbacksRan = false;
    std::mutex callbackMutex;
    std::vector<std::function<void()>> readyCallbacks;
    std::mutex readMutex;
    std::atomic<bool> stopReading{false};

    std::string fullPath;

private:
    bool readStatic(AudioFileReader& reader, int64_t frames);
    bool readStreamChunks(AudioFileReader& reader, int64_t frames);
    bool _bufferMade = false;
};

// The OpenAL extension that hands PCM to a buffer without copying; null where the library lacks it
// (OpenAL Soft does), and then buffers are filled with alBufferData.
using AlBufferDataStaticProc = void (*)(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size,
                                        ALsizei freq);
AlBufferDataStaticProc alBufferDataStaticProc();

}  // namespace experimental
}  // namespace bolt
