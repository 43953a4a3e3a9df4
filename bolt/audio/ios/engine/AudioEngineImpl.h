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
#include <unordered_map>
#include <vector>

#include "bolt/audio/ios/engine/AudioCache.h"
#include "bolt/audio/ios/engine/AudioPlayer.h"
#include "bolt/foundation/Ref.h"

namespace bolt {

class Scheduler;

namespace experimental {

constexpr int kMaxAudioSources = 32;

// The threads that decode audio files: six from the start, one more whenever a task finds every
// slot busy. Each worker makes the engine's OpenAL context current for its own calls.
class AudioLoaderPool {
public:
    explicit AudioLoaderPool(ALCcontext* context);
    ~AudioLoaderPool();
    AudioLoaderPool(const AudioLoaderPool&) = delete;
    AudioLoaderPool& operator=(const AudioLoaderPool&) = delete;

    // False when no worker could take the task (no thread could be started).
    bool post(const std::function<void()>& task);
    // Running tasks complete; tasks still waiting are dropped. Idempotent.
    void shutdown();
    int workerCount() const;

private:
    void workerLoop(int index);
    bool startWorker(int index);

    bool running = true;
    std::vector<std::thread> workers;
    std::vector<std::function<void()>> slots;
    int _workerCount = 0;
    mutable std::mutex slotMutex;
    std::mutex sleepMutex;
    std::condition_variable wakeUp;
    ALCcontext* _context = nullptr;
};

// The one object behind AudioEngine: the OpenAL device and context, 32 sources, a decoded cache
// per path, a player per audio id, the loader pool and a tick on the main thread that ends
// finished, failed and unstartable instances. Main thread only, except where noted.
class AudioEngineImpl : public Ref {
public:
    AudioEngineImpl();
    ~AudioEngineImpl() override;

    bool init();
    int play2d(const std::string& filePath, bool loop, float volume);
    void setVolume(int audioID, float volume);
    void setLoop(int audioID, bool loop);
    bool pause(int audioID);
    bool resume(int audioID);
    bool stop(int audioID);
    void stopAll();
    float getDuration(int audioID);
    float getCurrentTime(int audioID);
    bool setCurrentTime(int audioID, float time);
    void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);
    void uncache(const std::string& filePath);
    void uncacheAll();

    // Any thread: a cache this id waits for finished its first read (or failed). The player starts
    // on the main thread: at once when this runs there, else at the next tick.
    void onCacheReady(AudioCache* cache, int audioID);
    void tick(float dt);

    bool isTickScheduled() const { return !tickStopped; }
    int sourcesInUse() const;
    size_t cachedFiles() const { return caches.size(); }
    ALCcontext* context() const { return _context; }
    // The process-wide current context is this engine's (unless an interruption is going on).
    void makeContextCurrent();

private:
    void startPlayer(int audioID);
    void endPlayer(int audioID, bool runCallback);
    void handleInterruption(long type);
    AudioPlayer* playerOf(int audioID);

    std::unique_ptr<AudioLoaderPool> loaderPool;
    ALuint sources[kMaxAudioSources] = {};
    std::unordered_map<ALuint, bool> sourceInUse;
    std::unordered_map<std::string, std::shared_ptr<AudioCache>> caches;
    std::unordered_map<int, AudioPlayer> players;
    std::mutex pendingMutex;
    std::vector<std::shared_ptr<AudioCache>> failedCaches;
    std::vector<int> endedIds;
    // Ids whose cache finished its first read on a loader thread; started by the next tick.
    std::vector<int> readyIds;
    bool tickStopped = true;
    int nextAudioId = 0;

    ALCdevice* _device = nullptr;
    ALCcontext* _context = nullptr;
    bool _sourcesMade = false;
    int _sessionObserver = 0;
    std::atomic<bool> _interrupted{false};
    std::thread::id _mainThread;
    Scheduler* _scheduler = nullptr;
};

namespace audio_detail {
// The implementation behind AudioEngine, null before lazyInit and after end (tests look inside).
AudioEngineImpl* currentAudioEngineImpl();
}  // namespace audio_detail

}  // namespace experimental
}  // namespace bolt
