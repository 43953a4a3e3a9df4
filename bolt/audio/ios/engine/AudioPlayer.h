#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "bolt/audio/ios/engine/AudioCache.h"

namespace bolt {
namespace experimental {

// One playing audio instance on one OpenAL source: the cache's whole buffer, or three queued
// buffers that its own thread keeps refilled from a reader of its own.
class AudioPlayer {
public:
    AudioPlayer();
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    bool play2d(AudioCache* cache);
    void rotateBufferThread(int startFrame);
    bool setStreamLoop(bool loop);
    bool seekStream(float seconds);

    AudioCache* cache = nullptr;
    float volume = 1.0f;
    std::atomic<bool> loop{false};
    std::function<void(int, const std::string&)> finishCallback;

    bool ready = false;
    ALuint source = 0;
    std::atomic<float> currentTime{0.0f};
    bool streaming = false;
    ALuint streamBuffers[kStreamChunkCount] = {0, 0, 0};

    std::thread streamThread;
    std::condition_variable streamWake;
    std::mutex streamSleepMutex;
    std::atomic<bool> exitStream{false};
    std::atomic<bool> seekPending{false};

    // Keeps the cache (and what its streaming thread reads) alive while this player exists, even
    // when the engine drops the cache's entry meanwhile.
    std::shared_ptr<AudioCache> cacheHold;
    // The engine's context, made current on the streaming thread for its calls.
    ALCcontext* alContext = nullptr;

private:
    bool _buffersMade = false;
};

}  // namespace experimental
}  // namespace bolt
