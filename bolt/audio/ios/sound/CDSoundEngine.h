#pragma once

// The sound engine of the two-channel audio engine: short sounds (effects) decoded whole into
// OpenAL buffers and played on up to 32 sources organised in source groups. A play takes a source
// from its group in rotation and answers that source's OpenAL name as the sound id, which later
// stop, pause and resume calls address directly.
//
// The engine owns its own OpenAL device and context. Every call makes that context current for
// the calling thread while it runs (when another one is current), so a second engine in the
// process, which numbers its sources from 1 as well, never receives this engine's calls.

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bolt/audio/ios/sound/CDAudioInterrupt.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/Value.h"

namespace bolt {

class CDSoundSource;

// Answered by a play instead of a source name.
constexpr ALuint kSoundRefused = 0xFEEDBAB;  // 267312043: engine or group off, sound not loaded
constexpr ALuint kNoFreeSource = 0xFEEDFAC;  // 267313068: no source to take, or OpenAL failed

constexpr int CD_SOURCE_LIMIT = 32;
constexpr int CD_BUFFERS_START = 64;
constexpr int CD_BUFFERS_INCREMENT = 16;

enum { BUFFER_EMPTY = 0, BUFFER_LOADED = 1, BUFFER_FAILED = 2 };

// One buffer load of a background batch.
struct CDBufferLoadRequest {
    CDBufferLoadRequest(int soundId, std::string filePath)
        : soundId(soundId), filePath(std::move(filePath)) {}
    int soundId;
    std::string filePath;
};

// Makes an engine's context current for the calling thread while it lives, when some other
// context is current; with no context current at all it changes nothing, so that a play still
// fails as it should while the audio session is interrupted.
class CDContextScope {
public:
    explicit CDContextScope(ALCcontext* own);
    ~CDContextScope();
    CDContextScope(const CDContextScope&) = delete;
    CDContextScope& operator=(const CDContextScope&) = delete;

private:
    bool _switched = false;
    bool _threadLocal = false;
    ALCcontext* _previous = nullptr;
};

class CDSoundEngine : public Ref, public CDAudioInterruptProtocol {
public:
    struct _bufferInfo {
        ALuint alName = 0;
        int loadState = BUFFER_EMPTY;
        void* data = nullptr;  // always null: OpenAL keeps its own copy
        ALenum format = 0;
        ALsizei byteSize = 0;
        ALsizei frequency = 0;
    };
    struct _sourceInfo {
        bool usable = false;
        ALuint alName = 0;
        ALuint attachedBuffer = 0;
    };
    struct _sourceGroup {
        int searchStart = 0;
        int cursor = 0;
        int sourceCount = 0;
        bool enabledFlag = false;  // while true, plays into the group are refused
        bool nonInterruptible = false;
        std::vector<int> statuses;  // global source index << 1, bit 0 set while locked
    };

    // The mixer rate of engines created afterwards (44100 Hz unless set).
    static void setMixerSampleRate(float sampleRate);
    static float mixerSampleRate();

    CDSoundEngine();
    ~CDSoundEngine() override;

    // Opens the default device with all its sources in one group; answers functioning().
    bool init();

    // Group sizes in source order; false (nothing changed) when they add up to more sources
    // than the engine has. Non-number elements count 0. Stops every sound first.
    bool defineSourceGroups(const ValueVector& counts);
    bool defineSourceGroups(const int* counts, int total);
    int sourceGroupTotal() const { return int(_sourceGroups.size()); }
    ALCcontext* openALContext() const { return context; }

    // Buffers.
    bool loadBuffer(int soundId, const std::string& filePath);
    bool loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size, ALsizei freq);
    // Loads on a thread of its own, posting kCDN_AsynchLoadComplete from it when done.
    void loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest>& requests);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId);
    float bufferDurationInSeconds(int soundId);
    ALsizei bufferSizeInBytes(int soundId);
    ALsizei bufferFrequencyInHertz(int soundId);
    int bufferTotal() const { return _bufferTotal; }
    int bufferLoadState(int soundId);

    // Playing. A sound id is the OpenAL name of the source the play took.
    ALuint playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    // A long-lived control of one source, locked out of the rotation until it is released; null
    // when the engine does not work or no source is free. Autoreleased.
    CDSoundSource* soundSourceForSound(int soundId, int sourceGroupId);
    void stopSound(ALuint sourceId);
    void pauseSound(ALuint sourceId);
    void resumeSound(ALuint sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int sourceGroupId);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId) const;

    // State.
    float masterGain();
    void setMasterGain(float gain);
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;
    int lastErrorCode() const { return lastErrorCode_; }
    bool functioning() const { return functioning_; }
    float asynchLoadProgress() const { return asynchLoadProgress_; }
    void setAsynchLoadProgress(float progress) { asynchLoadProgress_ = progress; }
    bool getGainWorks() const { return getGainWorks_; }
    int sourceTotal() const { return sourceTotal_; }
    // The OpenAL name of source index i (0 for an index outside the sources).
    ALuint sourceName(int index) const;

    // For CDSoundSource.
    bool _soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId);
    void _soundSourcePreRelease(CDSoundSource* soundSource);
    void _lockSource(int sourceIndex, bool lock);

private:
    friend class CDAsynchBufferLoader;
    friend class CDSoundSource;

    bool _initOpenAL();
    void _generateSources();
    void _generateBuffers(int startIndex, int endIndex);
    bool _resizeBuffers(int increment);
    bool _setUpSourceGroups(const int* counts, int total);
    bool _redefineSourceGroups(const int* counts, int total);
    void _freeSourceGroups();
    int _getSourceIndexForSourceGroup(int sourceGroupId);
    void _testGetGain();
    void _dumpSourceGroupsInfo() {}
    bool sourceIsPlaying(ALuint sourceName);
    void joinFinishedLoaders(bool all);

    std::vector<_bufferInfo> _buffers;
    std::vector<_sourceInfo> _sources;
    std::vector<_sourceGroup> _sourceGroups;
    ALCcontext* context = nullptr;
    ALCdevice* _device = nullptr;
    float _preMuteGain = 1.0f;
    // Guards the buffer table: a background load may grow it while the main thread plays.
    std::recursive_mutex _mutexBufferLoad;
    bool mute_ = false;
    bool enabled_ = true;
    std::atomic<int> lastErrorCode_{0};  // also written by background loads
    bool functioning_ = false;
    std::atomic<float> asynchLoadProgress_{0.0f};
    bool getGainWorks_ = false;
    int sourceTotal_ = 0;
    std::atomic<int> _bufferTotal{0};

    // Sound sources alive on this engine; told when the engine goes first.
    std::set<CDSoundSource*> _liveSoundSources;

    struct Loader {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex _loadersLock;  // the engine's lock of loadBuffersAsynchronously
    std::vector<Loader> _loaders;
};

// Loads a batch of buffers in order on a background thread, keeping the engine's progress.
class CDAsynchBufferLoader {
public:
    CDAsynchBufferLoader(std::vector<CDBufferLoadRequest> loadRequests, CDSoundEngine* soundEngine);
    void main();

private:
    std::vector<CDBufferLoadRequest> _loadRequests;
    CDSoundEngine* _soundEngine;  // outlives the loader: the engine joins its loaders when it goes
};

class CDUtilities {
public:
    // A path beginning with "/" as it is; otherwise the resource of that name in that folder of
    // the application bundle when it is there, else the path as given.
    static std::string fullPathFromRelativePath(const std::string& path);
};

}  // namespace bolt
