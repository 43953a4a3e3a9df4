/*
 * Plays numbered instances through a fixed set of OpenAL sources and decodes files on worker
 * threads. A play takes a free source, finds or makes the path's cache, posts the decode of a new
 * one and adds a ready callback, which starts the player directly on the main thread or else
 * queues its id. A repeating tick drains the queues, starts players, and ends those that failed or
 * ran out, with their finish callbacks. pendingMutex guards the queues shared with the workers;
 * players, caches and the source table have no lock and belong to the main thread.
 */
#include "bolt/audio/ios/engine/AudioEngineImpl.h"

#include <new>

#include "bolt/audio/ios/engine/AlThreadContext.h"
#include "bolt/audio/ios/engine/AudioEngine.h"
#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "sim/AudioOutput.h"
#include "sim/AudioSession.h"

namespace bolt {
namespace experimental {

namespace {
constexpr float kTickInterval = 0.05f;
constexpr int kInitialLoaderThreads = 6;
}  // namespace

// ---- loader pool ----

AudioLoaderPool::AudioLoaderPool(ALCcontext* context) : _context(context) {
    // The workers already started read their slots under slotMutex: growing the vector (which
    // moves every slot) must hold it too.
    std::lock_guard<std::mutex> lock(slotMutex);
    for (int i = 0; i < kInitialLoaderThreads; ++i) {
        // The slot has to exist before its worker starts, because the worker reads slots[index].
        // If a thread cannot be made, its slot goes again and the pool runs with the workers it
        // has; init refuses a pool with none.
        slots.emplace_back();
        if (!startWorker(i)) {
            slots.pop_back();
            break;
        }
        ++_workerCount;
    }
}

AudioLoaderPool::~AudioLoaderPool() {
    shutdown();
}

bool AudioLoaderPool::startWorker(int index) {
    try {
        workers.emplace_back(&AudioLoaderPool::workerLoop, this, index);
    } catch (...) {
        return false;
    }
    return true;
}

int AudioLoaderPool::workerCount() const {
    std::lock_guard<std::mutex> lock(slotMutex);
    return _workerCount;
}

// Each worker has one slot, and a filled slot means a task waiting or running. The task goes to
// the first empty slot; when none is empty, a slot and a worker are added: with six busy workers,
// the next task lands in slot 6 with a seventh thread. Returns false after shutdown or if that
// thread cannot be made, and then the task is not kept.
bool AudioLoaderPool::post(const std::function<void()>& task) {
    {
        std::lock_guard<std::mutex> lock(slotMutex);
        if (!running) return false;
        int index = 0;
        while (index < _workerCount && slots[index]) ++index;
        if (index < _workerCount) {
            slots[index] = task;
        } else {
            slots.push_back(task);
            if (!startWorker(_workerCount)) {
                slots.pop_back();
                return false;
            }
            ++_workerCount;
        }
    }
    // Under sleepMutex, so that a worker between its test and its wait cannot miss the wake-up.
    std::lock_guard<std::mutex> lock(sleepMutex);
    wakeUp.notify_all();
    return true;
}

void AudioLoaderPool::workerLoop(int index) {
    audio_detail::setThreadAlContext(_context);
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> sleep(sleepMutex);
            // sleepMutex is taken before slotMutex here and in shutdown. post lets go of slotMutex
            // before it takes sleepMutex, so the two are not locked in opposite orders, which
            // could deadlock.
            wakeUp.wait(sleep, [&] {
                std::lock_guard<std::mutex> lock(slotMutex);
                return !running || static_cast<bool>(slots[index]);
            });
            std::lock_guard<std::mutex> lock(slotMutex);
            if (!running) break;
            // Copied, not moved: the slot must stay filled while the task runs, or post would hand
            // this worker a second task while it is busy.
            task = slots[index];
        }
        task();
        std::lock_guard<std::mutex> lock(slotMutex);
        // Only now does the slot count as free. The local copy is destroyed after the lock is
        // released, so a cache whose last owner it is does not get freed under slotMutex.
        slots[index] = nullptr;
    }
    audio_detail::setThreadAlContext(nullptr);
}

// Lets running tasks finish, then joins. A task still waiting is not started, since workers test
// running before they take from their slot. A second call finds no workers and no slots, so the
// destructor may follow an explicit call.
void AudioLoaderPool::shutdown() {
    {
        std::lock_guard<std::mutex> sleep(sleepMutex);
        std::lock_guard<std::mutex> lock(slotMutex);
        running = false;
        wakeUp.notify_all();
    }
    for (auto& worker : workers)
        if (worker.joinable()) worker.join();
    workers.clear();
    // Waiting tasks are dropped here, with the caches they hold.
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(slotMutex);
        dropped.swap(slots);
    }
}

// ---- engine ----

AudioEngineImpl::AudioEngineImpl() = default;

AudioEngineImpl::~AudioEngineImpl() {
    if (_scheduler) {
        _scheduler->unscheduleMemberCallback(static_cast<SEL_SCHEDULE>(&AudioEngineImpl::tick), this);
        _scheduler->release();
        _scheduler = nullptr;
    }
    if (_sessionObserver) sim::AudioSession::removeInterruptionObserver(_sessionObserver);
    if (_context) makeContextCurrent();
    // Decoders and streaming threads first: nothing may reach a cache, a buffer or this object
    // once they are freed.
    if (loaderPool) loaderPool->shutdown();
    if (_sourcesMade)
        for (ALuint source : sources) {
            // The buffers come off the sources before the caches go, as OpenAL refuses to delete a
            // buffer that is still attached to a source.
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
        }
    players.clear();
    caches.clear();
    failedCaches.clear();
    loaderPool.reset();
    if (_context) {
        if (_sourcesMade) alDeleteSources(kMaxAudioSources, sources);
        if (alcGetCurrentContext() == _context) alcMakeContextCurrent(nullptr);
        alcDestroyContext(_context);
    }
    // Closes the device only when the other engine has let go of it too.
    sim::AudioOutput::closeDevice(_device);
}

// Does nothing during an interruption: handleInterruption dropped the context and sets it again
// when the interruption ends.
void AudioEngineImpl::makeContextCurrent() {
    if (_context && !_interrupted && alcGetCurrentContext() != _context) alcMakeContextCurrent(_context);
}

bool AudioEngineImpl::init() {
    // init must run on the thread that later calls play2d and tick: onCacheReady compares against
    // this id to decide whether it may start a player directly.
    _mainThread = std::this_thread::get_id();
    _sessionObserver =
        sim::AudioSession::addInterruptionObserver([this](long type) { handleInterruption(type); });
    // The device the other engine plays on too, so that both are heard in one mix.
    _device = sim::AudioOutput::openDevice();
    if (!_device) return false;
    alGetError();
    _context = alcCreateContext(_device, nullptr);
    if (!_context) return false;
    alcMakeContextCurrent(_context);
    alGenSources(kMaxAudioSources, sources);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        BOLT_LOG("%s:generating sources fail! error = %x", "bool bolt::experimental::AudioEngineImpl::init()",
                 error);
        return false;
    }
    _sourcesMade = true;
    for (ALuint source : sources) sourceInUse[source] = false;
    loaderPool.reset(new (std::nothrow) AudioLoaderPool(_context));
    // Without loader threads nothing could ever be decoded.
    if (!loaderPool || loaderPool->workerCount() == 0) {
        BOLT_LOG("AudioEngineImpl::init: no audio loader threads");
        return false;
    }
    return true;
}

void AudioEngineImpl::handleInterruption(long type) {
    if (type == sim::kAudioSessionInterruptionBegan) {
        _interrupted = true;
        alcMakeContextCurrent(nullptr);
    } else if (type == sim::kAudioSessionInterruptionEnded) {
        int status = sim::AudioSession::setActive(true);
        if (status != 0) BOLT_LOG("Error setting audio session active! %d", status);
        _interrupted = false;
        alcMakeContextCurrent(_context);
    }
}

AudioPlayer* AudioEngineImpl::playerOf(int audioID) {
    auto it = players.find(audioID);
    return it == players.end() ? nullptr : &it->second;
}

int AudioEngineImpl::sourcesInUse() const {
    int n = 0;
    for (const auto& entry : sourceInUse) n += entry.second;
    return n;
}

int AudioEngineImpl::play2d(const std::string& filePath, bool loop, float volume) {
    if (!_device) return kInvalidAudioId;
    makeContextCurrent();
    ALuint source = 0;
    bool found = false;
    for (ALuint candidate : sources) {
        if (!sourceInUse[candidate]) {
            source = candidate;
            found = true;
            break;
        }
    }
    if (!found) return kInvalidAudioId;

    // A path already in caches is shared, whether its decode is done or still running. For a new
    // one the task holds its own shared_ptr, so uncache can drop the map entry while a worker is
    // still reading.
    std::shared_ptr<AudioCache>& cache = caches[filePath];
    if (!cache) {
        cache = std::make_shared<AudioCache>();
        cache->fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
        std::shared_ptr<AudioCache> decoding = cache;
        if (!loaderPool->post([decoding] { decoding->readDataTask(); })) {
            caches.erase(filePath);
            return kInvalidAudioId;
        }
    }

    int audioID = nextAudioId;
    // The player must be filled in before the ready callback is added: a finished cache runs the
    // callback inside addReadyCallback, and startPlayer looks the player up by this id.
    AudioPlayer& player = players.try_emplace(audioID).first->second;
    player.source = source;
    player.loop = loop;
    player.volume = volume;
    player.cacheHold = cache;
    player.alContext = _context;
    sourceInUse[source] = true;

    AudioCache* raw = cache.get();
    raw->addReadyCallback([this, raw, audioID] { onCacheReady(raw, audioID); });

    // The tick takes itself off the scheduler when nothing is left to do, so a new play puts it
    // back. The scheduler is retained because the destructor still has to unschedule from it.
    if (tickStopped) {
        if (!_scheduler) {
            Director* director = Director::getInstance();
            _scheduler = director ? director->getScheduler() : nullptr;
            if (_scheduler) _scheduler->retain();
        }
        if (_scheduler) {
            tickStopped = false;
            _scheduler->scheduleMemberCallback(static_cast<SEL_SCHEDULE>(&AudioEngineImpl::tick), this,
                                               kTickInterval, Scheduler::kRepeatForever, 0.0f, false);
        }
    }
    return nextAudioId++;
}

// Runs on whichever thread calls the ready callbacks. A worker must not touch players, so it only
// leaves the id for the tick.
void AudioEngineImpl::onCacheReady(AudioCache* cache, int audioID) {
    (void)cache;
    if (std::this_thread::get_id() == _mainThread) {
        startPlayer(audioID);
        return;
    }
    std::lock_guard<std::mutex> lock(pendingMutex);
    readyIds.push_back(audioID);
}

// Starts the player, or queues its id in endedIds if the decode failed or the player would not
// start. Ending is left to the tick, which gives the caller time to receive the id and set a
// finish callback. It takes pendingMutex itself, so no caller may hold it.
void AudioEngineImpl::startPlayer(int audioID) {
    AudioPlayer* player = playerOf(audioID);
    // Stopped while its data was loading: nothing plays.
    if (!player || player->ready) return;
    AudioCache* cache = player->cacheHold.get();
    std::lock_guard<std::mutex> lock(pendingMutex);
    if (!cache->ready) {
        failedCaches.push_back(player->cacheHold);
        endedIds.push_back(audioID);
    } else if (player->play2d(cache)) {
        AudioEngine::instanceStarted(audioID);
    } else {
        endedIds.push_back(audioID);
    }
}

// Frees the source and erases the player before the callback runs, so the callback can play a new
// sound on that source, and stopping this id from inside it finds no player. The path is read
// before forget, which drops the record it comes from.
void AudioEngineImpl::endPlayer(int audioID, bool runCallback) {
    auto it = players.find(audioID);
    if (it == players.end()) return;
    sourceInUse[it->second.source] = false;
    auto callback = runCallback ? it->second.finishCallback : nullptr;
    players.erase(it);
    if (callback) callback(audioID, AudioEngine::pathOf(audioID));
    AudioEngine::forget(audioID);
}

void AudioEngineImpl::tick(float) {
    makeContextCurrent();
    std::vector<int> ready, ended;
    std::vector<std::shared_ptr<AudioCache>> failed;
    {
        std::unique_lock<std::mutex> lock(pendingMutex, std::try_to_lock);
        if (lock.owns_lock()) ready.swap(readyIds);
    }
    // Outside the lock, since startPlayer locks pendingMutex, which is not recursive. A failure
    // here lands in the queues taken below and can be ended in the same tick.
    for (int id : ready) startPlayer(id);
    {
        // Never blocks: a busy lock leaves the queues for a later tick.
        std::unique_lock<std::mutex> lock(pendingMutex, std::try_to_lock);
        if (lock.owns_lock()) {
            ended.swap(endedIds);
            failed.swap(failedCaches);
        }
    }
    for (int id : ended) {
        AudioPlayer* player = playerOf(id);
        if (!player) continue;
        // A player whose start failed may have its source running or its buffers queued.
        alSourceStop(player->source);
        alSourcei(player->source, AL_BUFFER, 0);
        endPlayer(id, true);
    }
    for (auto& cache : failed) {
        // The very cache that failed: a newer cache of the same path stays.
        for (auto it = caches.begin(); it != caches.end(); ++it) {
            if (it->second == cache) {
                caches.erase(it);
                break;
            }
        }
    }
    failed.clear();

    // Ids are gathered first because endPlayer erases from players and its callback may add to
    // them, which would upset the loop. A player that has not started is skipped: its reused
    // source may still report AL_STOPPED from the one before.
    std::vector<int> stopped;
    for (auto& entry : players) {
        if (!entry.second.ready) continue;
        ALint state = 0;
        alGetSourcei(entry.second.source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) stopped.push_back(entry.first);
    }
    for (int id : stopped) {
        // A finish callback may have stopped this one already.
        AudioPlayer* player = playerOf(id);
        if (!player) continue;
        alSourcei(player->source, AL_BUFFER, 0);
        endPlayer(id, true);
    }

    bool pending = false;
    {
        std::unique_lock<std::mutex> lock(pendingMutex, std::try_to_lock);
        pending = !lock.owns_lock() || !readyIds.empty() || !endedIds.empty() || !failedCaches.empty();
    }
    if (players.empty() && !pending && !tickStopped && _scheduler) {
        tickStopped = true;
        _scheduler->unscheduleMemberCallback(static_cast<SEL_SCHEDULE>(&AudioEngineImpl::tick), this);
    }
}

void AudioEngineImpl::setVolume(int audioID, float volume) {
    AudioPlayer* player = playerOf(audioID);
    if (!player) return;
    makeContextCurrent();
    player->volume = volume;
    if (player->ready) {
        // OpenAL keeps an error until it is read, so reading it here leaves only the next call's
        // error for the check below. The other calls that touch a source follow the same pattern.
        alGetError();
        alSourcef(player->source, AL_GAIN, volume);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR)
            BOLT_LOG("%s: audio id = %d, error = %x",
                     "void bolt::experimental::AudioEngineImpl::setVolume(int, float)", audioID, error);
    }
}

// AL_LOOPING suits only a source with the whole file in one buffer; on a streaming source it would
// repeat the queued chunks, so that player handles the loop itself. Before the start only the
// field is set.
void AudioEngineImpl::setLoop(int audioID, bool loop) {
    AudioPlayer* player = playerOf(audioID);
    if (!player) return;
    makeContextCurrent();
    if (!player->ready) {
        player->loop = loop;
    } else if (player->streaming) {
        player->setStreamLoop(loop);
    } else {
        player->loop = loop;
        alGetError();
        alSourcei(player->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR)
            BOLT_LOG("%s: audio id = %d, error = %x",
                     "void bolt::experimental::AudioEngineImpl::setLoop(int, bool)", audioID, error);
    }
}

bool AudioEngineImpl::pause(int audioID) {
    AudioPlayer* player = playerOf(audioID);
    if (!player) return false;
    makeContextCurrent();
    alGetError();
    alSourcePause(player->source);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        BOLT_LOG("%s: audio id = %d, error = %x", "bool bolt::experimental::AudioEngineImpl::pause(int)",
                 audioID, error);
        return false;
    }
    return true;
}

bool AudioEngineImpl::resume(int audioID) {
    AudioPlayer* player = playerOf(audioID);
    if (!player) return false;
    makeContextCurrent();
    alGetError();
    alSourcePlay(player->source);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        BOLT_LOG("%s: audio id = %d, error = %x", "bool bolt::experimental::AudioEngineImpl::resume(int)",
                 audioID, error);
        return false;
    }
    return true;
}

// Ends the instance without its finish callback. The source number is copied out before the erase
// because that destroys the player, and the source is marked free only after its buffer is
// detached.
bool AudioEngineImpl::stop(int audioID) {
    AudioPlayer* player = playerOf(audioID);
    if (!player) return false;
    makeContextCurrent();
    bool ok = true;
    // Not started yet, the source may still be playing what an earlier player left; stop it too.
    alGetError();
    alSourceStop(player->source);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        BOLT_LOG("%s: audio id = %d, error = %x", "bool bolt::experimental::AudioEngineImpl::stop(int)",
                 audioID, error);
        ok = false;
    }
    ALuint source = player->source;
    players.erase(audioID);
    alSourcei(source, AL_BUFFER, 0);
    sourceInUse[source] = false;
    return ok;
}

void AudioEngineImpl::stopAll() {
    makeContextCurrent();
    for (ALuint source : sources) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        sourceInUse[source] = false;
    }
    players.clear();
}

float AudioEngineImpl::getDuration(int audioID) {
    AudioPlayer* player = playerOf(audioID);
    if (!player || !player->ready) return kTimeUnknown;
    return player->cache->duration;
}

float AudioEngineImpl::getCurrentTime(int audioID) {
    AudioPlayer* player = playerOf(audioID);
    if (!player || !player->ready) return 0.0f;
    // AL_SEC_OFFSET counts from the start of the queued buffers, so a streaming player keeps its
    // own time.
    if (player->streaming) return player->currentTime;
    makeContextCurrent();
    float time = 0.0f;
    alGetError();
    alGetSourcef(player->source, AL_SEC_OFFSET, &time);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        BOLT_LOG("%s, audio id:%d,error code:%x",
                 "float bolt::experimental::AudioEngineImpl::getCurrentTime(int)", audioID, error);
    return time;
}

bool AudioEngineImpl::setCurrentTime(int audioID, float time) {
    AudioPlayer* player = playerOf(audioID);
    if (!player || !player->ready) return false;
    if (player->streaming) return player->seekStream(time);
    const char* signature = "bool bolt::experimental::AudioEngineImpl::setCurrentTime(int, float)";
    AudioCache* cache = player->cache;
    int64_t read = cache->bytesRead;
    // While the decode is still filling the buffer, a seek past the decoded part is refused. At
    // 44100 Hz and 4 bytes a frame, 2 s lies at byte 352800: with 300000 bytes read it fails, with
    // 400000 it goes ahead.
    if (read != cache->pcmSize &&
        time * static_cast<float>(cache->sampleRate) * static_cast<float>(cache->bytesPerFrame) >
            static_cast<float>(read)) {
        BOLT_LOG("%s: audio id = %d", signature, audioID);
        return false;
    }
    makeContextCurrent();
    alGetError();
    alSourcef(player->source, AL_SEC_OFFSET, time);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) BOLT_LOG("%s: audio id = %d, error = %x", signature, audioID, error);
    return true;
}

void AudioEngineImpl::setFinishCallback(int audioID,
                                        const std::function<void(int, const std::string&)>& callback) {
    AudioPlayer* player = playerOf(audioID);
    if (player) player->finishCallback = callback;
}

void AudioEngineImpl::uncache(const std::string& filePath) {
    auto it = caches.find(filePath);
    if (it == caches.end()) return;
    // A decode still running for it ends early; whoever still holds the cache keeps it alive.
    it->second->stopReading = true;
    caches.erase(it);
}

void AudioEngineImpl::uncacheAll() {
    for (auto& entry : caches) entry.second->stopReading = true;
    caches.clear();
}

}  // namespace experimental
}  // namespace bolt
