/*
 * Plays sounds through a pool of OpenAL sources and a growable table of buffers indexed by sound
 * id. init opens the shared device, creates the engine's own context and puts all sources in one
 * group; a sound must be loaded before playSound can pick a source from a group, attach the buffer
 * and start it. CDContextScope makes the engine's context current for a stretch of work, as
 * another engine's may be current instead. _mutexBufferLoad guards the buffer records and the
 * sources' attachedBuffer, which loader threads change while other threads play; _loadersLock
 * guards the list of loader threads.
 */
#include "bolt/audio/ios/sound/CDSoundEngine.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>

#include "bolt/audio/ios/sound/CDNotifications.h"
#include "bolt/audio/ios/sound/CDSoundSource.h"
#include "bolt/audio/ios/sound/EffectDecoding.h"
#include "sim/AudioOutput.h"
#include "sim/Paths.h"

namespace bolt {

namespace {

// Sound ids beyond this are refused rather than growing the table without bound.
constexpr int kMaxBufferRecords = 1 << 16;

// Shared by all engines in the process and read by _initOpenAL, so a rate set later has no effect
// on an engine that is already initialised.
bool mixerRateSet = false;
float mixerRate = 44100.0f;

typedef ALCboolean(ALC_APIENTRY* SetThreadContextFn)(ALCcontext* context);
typedef ALCcontext*(ALC_APIENTRY* GetThreadContextFn)(void);
typedef ALvoid(AL_APIENTRY* MixerOutputRateFn)(const ALdouble value);

struct ThreadContextCalls {
    SetThreadContextFn set = nullptr;
    GetThreadContextFn get = nullptr;
};

// The lookup runs once, on first use, and initialising a function-level static is thread-safe, so
// loader threads may arrive here first. Both pointers stay null without the extension, and
// CDContextScope then switches the process-wide context.
const ThreadContextCalls& threadContextCalls() {
    static const ThreadContextCalls calls = [] {
        ThreadContextCalls found;
        if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")) {
            found.set =
                reinterpret_cast<SetThreadContextFn>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
            found.get =
                reinterpret_cast<GetThreadContextFn>(alcGetProcAddress(nullptr, "alcGetThreadContext"));
        }
        return found;
    }();
    return calls;
}

bool isNumber(const Value& value) {
    switch (value.getType()) {
        case Value::Type::BYTE:
        case Value::Type::INTEGER:
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE:
        case Value::Type::BOOLEAN:
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CDContextScope

CDContextScope::CDContextScope(ALCcontext* own) {
    // The scope does nothing without a context of our own, with no current context at all, or when
    // ours is current already. The last case makes nested scopes cheap: the inner one leaves the
    // switch and its undoing to the outer one. The middle case leaves a missing context visible,
    // which playSound reports.
    if (!own) return;
    ALCcontext* current = alcGetCurrentContext();
    if (!current || current == own) return;
    const ThreadContextCalls& calls = threadContextCalls();
    if (calls.set && calls.get) {
        // Only this thread sees the switch: a loader thread and the main thread may each be
        // working for a different engine at the same moment.
        _threadLocal = true;
        // This may be null when the thread had no context of its own; setting null again in the
        // destructor returns the thread to the process-wide context.
        _previous = calls.get();
        _switched = calls.set(own) == ALC_TRUE;
    } else {
        _previous = current;
        _switched = alcMakeContextCurrent(own) == ALC_TRUE;
    }
}

CDContextScope::~CDContextScope() {
    // A failed or unneeded switch must not be undone, or a context that was never saved would be
    // made current.
    if (!_switched) return;
    if (_threadLocal) {
        threadContextCalls().set(_previous);
    } else {
        alcMakeContextCurrent(_previous);
    }
}

// ---------------------------------------------------------------------------------------------
// Set-up

void CDSoundEngine::setMixerSampleRate(float sampleRate) {
    mixerRateSet = true;
    mixerRate = sampleRate;
}

float CDSoundEngine::mixerSampleRate() {
    return mixerRate;
}

CDSoundEngine::CDSoundEngine() = default;

// Succeeds as soon as the device opens, even if no context could be created. That is why other
// methods test context as well as functioning_.
bool CDSoundEngine::init() {
    asynchLoadProgress_ = 0.0f;
    _bufferTotal = CD_BUFFERS_START;
    _buffers.assign(size_t(_bufferTotal), _bufferInfo{});
    _sources.assign(CD_SOURCE_LIMIT, _sourceInfo{});
    if (_initOpenAL()) {
        // The default layout is a single group, id 0, holding every source that could be
        // generated.
        const int all = sourceTotal_;
        _setUpSourceGroups(&all, 1);
        functioning_ = true;
        // Read from the listener, so that masterGain has a sensible value to return later while
        // muted.
        _preMuteGain = masterGain();
        mute_ = false;
        enabled_ = true;
        _testGetGain();
    } else {
        functioning_ = false;
    }
    return functioning_;
}

// Returns false only when there is no device. The mixer rate is passed on before the device is
// opened, and the error state is cleared at the end so that later checks see only their own
// errors.
bool CDSoundEngine::_initOpenAL() {
    context = nullptr;
    if (!mixerRateSet) mixerRate = 44100.0f;
    static const MixerOutputRateFn setMixerRate =
        reinterpret_cast<MixerOutputRateFn>(alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate"));
    if (setMixerRate) setMixerRate(ALdouble(mixerRate));

    // The device is the one both engines share, so that they are heard in one mix.
    bool firstOnDevice = false;
    _device = sim::AudioOutput::openDevice(&firstOnDevice);
    if (!_device) return false;
    // Without the mixer-rate extension the context asks the device for the rate itself, but only
    // as the device's first context: asking a running device for a rate restarts it under the
    // other engine's sound.
    const ALCint rateAttributes[] = {ALC_FREQUENCY, ALCint(mixerRate), 0};
    context = alcCreateContext(_device, setMixerRate || !firstOnDevice ? nullptr : rateAttributes);
    if (context) {
        alcMakeContextCurrent(context);
        _generateBuffers(0, _bufferTotal - 1);
        _generateSources();
    }
    alGetError();
    return true;
}

// Sources are generated one by one until OpenAL refuses or the limit is reached, so sourceTotal_
// is the number really available. Indices below it are valid; the entries above keep their default
// records.
void CDSoundEngine::_generateSources() {
    _sources.assign(CD_SOURCE_LIMIT, _sourceInfo{});
    sourceTotal_ = 0;
    alGetError();
    while (sourceTotal_ < CD_SOURCE_LIMIT) {
        ALuint name = 0;
        alGenSources(1, &name);
        if (alGetError() != AL_NO_ERROR) break;
        // A name that cannot even take an empty buffer is given back and ends the search.
        alSourcei(name, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteSources(1, &name);
            alGetError();
            break;
        }
        _sources[size_t(sourceTotal_)] = {true, name, 0};
        ++sourceTotal_;
    }
}

// Both indices are inclusive. A record whose name could not be generated is marked BUFFER_FAILED,
// which makes a later load go through unloadBuffer and try for a new name.
void CDSoundEngine::_generateBuffers(int startIndex, int endIndex) {
    // With no context of our own there is nothing to generate in; the records stay empty.
    if (!context) return;
    alGetError();
    for (int i = startIndex; i <= endIndex; ++i) {
        _bufferInfo& record = _buffers[size_t(i)];
        record.data = nullptr;
        alGenBuffers(1, &record.alName);
        record.loadState = alGetError() == AL_NO_ERROR ? BUFFER_EMPTY : BUFFER_FAILED;
    }
}

// Called with _mutexBufferLoad held. The vector may move its storage, so references to records
// taken before the call are invalid afterwards. _bufferTotal rises only after the new records are
// set up, and a refused or failed growth leaves the table as it was.
bool CDSoundEngine::_resizeBuffers(int increment) {
    const int total = _bufferTotal + increment;
    if (increment <= 0 || total > kMaxBufferRecords) return false;
    try {
        _buffers.resize(size_t(total));
    } catch (const std::bad_alloc&) {
        return false;
    }
    _generateBuffers(_bufferTotal, total - 1);
    _bufferTotal = total;
    return true;
}

// Deals out consecutive sources to the groups in order. Negative counts are taken as zero, and a
// sum above the available sources is refused before anything changes; sources left over belong to
// no group.
bool CDSoundEngine::_setUpSourceGroups(const int* counts, int total) {
    if (total < 0 || (total > 0 && !counts)) return false;
    int sum = 0;
    for (int i = 0; i < total; ++i) sum += std::max(counts[i], 0);
    if (sum > sourceTotal_) return false;
    _sourceGroups.assign(size_t(total), _sourceGroup{});
    int start = 0;
    for (int i = 0; i < total; ++i) {
        _sourceGroup& group = _sourceGroups[size_t(i)];
        group.sourceCount = std::max(counts[i], 0);
        group.statuses.resize(size_t(group.sourceCount));
        // A status packs the source index above a lock bit. Counts of 2 and 3 give the first group
        // 0 and 2 (sources 0 and 1) and the second 4, 6 and 8 (sources 2 to 4), all unlocked.
        for (int j = 0; j < group.sourceCount; ++j) group.statuses[size_t(j)] = (start + j) << 1;
        start += group.sourceCount;
    }
    // Sources held by sound sources stay out of every rotation under the new groups too.
    for (CDSoundSource* source : _liveSoundSources) _lockSource(source->_sourceIndex, true);
    return true;
}

// Repeats the checks of _setUpSourceGroups up front, so that a refused layout neither stops the
// sounds nor drops the existing groups.
bool CDSoundEngine::_redefineSourceGroups(const int* counts, int total) {
    if (total < 0 || (total > 0 && !counts)) return false;
    int sum = 0;
    for (int i = 0; i < total; ++i) sum += std::max(counts[i], 0);
    if (sum > sourceTotal_) return false;
    if (!_sourceGroups.empty()) {
        stopAllSounds();
        _freeSourceGroups();
    }
    return _setUpSourceGroups(counts, total);
}

void CDSoundEngine::_freeSourceGroups() {
    _sourceGroups.clear();
}

bool CDSoundEngine::defineSourceGroups(const ValueVector& counts) {
    std::vector<int> values;
    values.reserve(counts.size());
    // A value that is not a number becomes an empty group instead of being skipped, which would
    // shift the ids of the groups after it.
    for (const Value& value : counts) values.push_back(isNumber(value) ? value.asInt() : 0);
    return _redefineSourceGroups(values.data(), int(values.size()));
}

bool CDSoundEngine::defineSourceGroups(const int* counts, int total) {
    return _redefineSourceGroups(counts, total);
}

ALuint CDSoundEngine::sourceName(int index) const {
    if (index < 0 || index >= sourceTotal_) return 0;
    return _sources[size_t(index)].alName;
}

// Finds out whether a source's gain can be read back. The exact comparison holds because the same
// float constant is written and expected. The source is left at 0.7, which does no harm as
// playSound and soundSourceForSound both set the gain anew.
void CDSoundEngine::_testGetGain() {
    getGainWorks_ = false;
    if (!context || sourceTotal_ == 0) return;
    CDContextScope scope(context);
    const ALuint source = _sources[0].alName;
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcef(source, AL_GAIN, 0.7f);
    ALfloat read = 0.0f;
    alGetSourcef(source, AL_GAIN, &read);
    getGainWorks_ = read == 0.7f;
    alGetError();
}

CDSoundEngine::~CDSoundEngine() {
    // Background loads use the engine; they finish first.
    joinFinishedLoaders(true);
    // The sound sources may outlive the engine, so they are told before their OpenAL sources are
    // deleted.
    for (CDSoundSource* source : _liveSoundSources) source->_engineGone();
    _liveSoundSources.clear();
    if (context) {
        {
            // Sources go before buffers, because OpenAL refuses to delete a buffer that is still
            // attached to a source. The inner block ends the scope, and so restores the previous
            // context, before ours is destroyed.
            CDContextScope scope(context);
            stopAllSounds();
            _freeSourceGroups();
            for (int i = 0; i < sourceTotal_; ++i) {
                _sourceInfo& source = _sources[size_t(i)];
                alSourcei(source.alName, AL_BUFFER, 0);
                alDeleteSources(1, &source.alName);
                lastErrorCode_ = alGetError();
            }
            for (_bufferInfo& buffer : _buffers) {
                if (buffer.alName != 0) alDeleteBuffers(1, &buffer.alName);
            }
            alGetError();
        }
        // Our own context goes, never whichever happens to be current (another engine's).
        if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        context = nullptr;
    }
    // Closes the device only when the other engine has let go of it too.
    sim::AudioOutput::closeDevice(_device);
    _device = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Source allocation and playing

bool CDSoundEngine::sourceIsPlaying(ALuint sourceName) {
    ALint state = AL_STOPPED;
    alGetSourcei(sourceName, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// Walks the group in a circle from searchStart and takes the first unlocked source. In an
// interruptible group that source may still be playing, and the caller then cuts it off; a
// non-interruptible group passes over playing ones. With three sources and the middle one locked,
// successive calls take positions 0, 2, 0, 2. A full circle without a hit returns kNoFreeSource
// and leaves searchStart alone.
int CDSoundEngine::_getSourceIndexForSourceGroup(int sourceGroupId) {
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) return int(kNoFreeSource);
    _sourceGroup& group = _sourceGroups[size_t(sourceGroupId)];
    if (group.sourceCount <= 0) return int(kNoFreeSource);
    if (group.searchStart >= group.sourceCount) group.searchStart = 0;
    int taken = int(kNoFreeSource);
    group.cursor = group.searchStart;
    for (;;) {
        const int status = group.statuses[size_t(group.cursor)];
        if (!(status & 1)) {
            const int index = status >> 1;
            if (!group.nonInterruptible || !sourceIsPlaying(_sources[size_t(index)].alName)) {
                taken = index;
                // The next search starts after this source, so the one used longest ago tends to
                // be reused first.
                group.searchStart = group.cursor + 1;
                break;
            }
        }
        group.cursor = group.cursor + 1 >= group.sourceCount ? 0 : group.cursor + 1;
        if (group.cursor == group.searchStart) break;
    }
    if (group.searchStart >= group.sourceCount) group.searchStart = 0;
    return taken;
}

// Returns the OpenAL source name on success. kSoundRefused means that the engine, sound or group
// does not accept the play; kNoFreeSource means that the group id is invalid, no source could be
// taken or OpenAL failed to start it.
ALuint CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain,
                                bool loop) {
    if (!enabled_ || !functioning_) return kSoundRefused;
    ALuint bufferName = 0;
    {
        // Held just long enough to copy the name, so the lock is not kept during the OpenAL calls
        // or the notification below.
        std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
        if (soundId < 0 || soundId >= _bufferTotal || _buffers[size_t(soundId)].loadState != BUFFER_LOADED) {
            return kSoundRefused;
        }
        bufferName = _buffers[size_t(soundId)].alName;
    }
    // The group id is checked before its flag is read.
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) return kNoFreeSource;
    if (_sourceGroups[size_t(sourceGroupId)].enabledFlag) return kSoundRefused;

    CDContextScope scope(context);
    const int index = _getSourceIndexForSourceGroup(sourceGroupId);
    if (index == int(kNoFreeSource)) return kNoFreeSource;
    _sourceInfo& source = _sources[size_t(index)];
    alGetError();
    // OpenAL does not let the buffer of a playing source be changed.
    if (sourceIsPlaying(source.alName)) alSourceStop(source.alName);
    alSourcei(source.alName, AL_BUFFER, ALint(bufferName));
    alSourcef(source.alName, AL_PITCH, pitch);
    alSourcei(source.alName, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source.alName, AL_GAIN, gain);
    // Pan is the x position, negative to the left and positive to the right. OpenAL positions mono
    // buffers; stereo ones normally play unpanned.
    alSource3f(source.alName, AL_POSITION, pan, 0.0f, 0.0f);
    // Errors from the settings above are dropped, so that the play call alone decides the result.
    alGetError();
    alSourcePlay(source.alName);
    lastErrorCode_ = alGetError();
    if (lastErrorCode_ == AL_NO_ERROR) {
        // A background load that replaces a buffer reads these records to detach it.
        std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
        source.attachedBuffer = bufferName;
        return source.alName;
    }
    if (!alcGetCurrentContext()) CDNotificationCenter::postNotification(kCDN_BadAlContext);
    return kNoFreeSource;
}

// Takes a source out of its group's rotation and wraps it in an object for the caller. The sound
// id must be within the table, but the buffer need not be loaded. The result is autoreleased: the
// caller retains it to keep it, and its end puts the source back into the rotation.
CDSoundSource* CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    if (!functioning_ || !context) return nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
        if (soundId < 0 || soundId >= _bufferTotal) return nullptr;
    }
    CDContextScope scope(context);
    const int index = _getSourceIndexForSourceGroup(sourceGroupId);
    if (index == int(kNoFreeSource)) return nullptr;
    CDSoundSource* soundSource = new (std::nothrow) CDSoundSource();
    if (!soundSource) return nullptr;
    soundSource->init(_sources[size_t(index)].alName, index, this);
    // Locked before the attach, so that the failure path can release the object and have its
    // source unlocked in the same way as at a normal end.
    _lockSource(index, true);
    if (!_soundSourceAttachToBuffer(soundSource, soundId)) {
        soundSource->release();  // unlocks the source
        return nullptr;
    }
    soundSource->setPitch(1.0f);
    soundSource->setPan(0.0f);
    soundSource->setGain(1.0f);
    soundSource->setLooping(false);
    soundSource->autorelease();
    return soundSource;
}

// Sets or clears the low bit of the source's status: source 3 has status 6 when free and 7 when
// locked. A source is in at most one group, so the search stops at the first match; one in no
// group is left alone.
void CDSoundEngine::_lockSource(int sourceIndex, bool lock) {
    for (_sourceGroup& group : _sourceGroups) {
        for (int& status : group.statuses) {
            if ((status >> 1) == sourceIndex) {
                status = lock ? (status | 1) : (status & ~1);
                return;
            }
        }
    }
}

void CDSoundEngine::_soundSourcePreRelease(CDSoundSource* soundSource) {
    _lockSource(soundSource->_sourceIndex, false);
    _liveSoundSources.erase(soundSource);
}

// Points a held source at another buffer, stopping it first if it is playing. On failure the
// recorded buffer and sound id stay as they were.
bool CDSoundEngine::_soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId) {
    ALuint bufferName = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
        if (soundId < 0 || soundId >= _bufferTotal) return false;
        bufferName = _buffers[size_t(soundId)].alName;
    }
    CDContextScope scope(context);
    const ALuint source = soundSource->_sourceId;
    if (sourceIsPlaying(source)) alSourceStop(source);
    alGetError();
    alSourcei(source, AL_BUFFER, ALint(bufferName));
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        lastErrorCode_ = error;
        return false;
    }
    if (soundSource->_sourceIndex >= 0 && soundSource->_sourceIndex < sourceTotal_) {
        std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
        // unloadBuffer finds the sources to detach through this record.
        _sources[size_t(soundSource->_sourceIndex)].attachedBuffer = bufferName;
    }
    soundSource->_soundId = soundId;
    return true;
}

// Takes an OpenAL source name as returned by playSound, not an index. The error raised by an
// unknown name is cleared, so such a call goes unnoticed.
void CDSoundEngine::stopSound(ALuint sourceId) {
    if (!functioning_) return;
    CDContextScope scope(context);
    alSourceStop(sourceId);
    alGetError();
}

void CDSoundEngine::pauseSound(ALuint sourceId) {
    if (!functioning_) return;
    CDContextScope scope(context);
    alSourcePause(sourceId);
    alGetError();
}

void CDSoundEngine::resumeSound(ALuint sourceId) {
    if (!functioning_) return;
    CDContextScope scope(context);
    ALint state = AL_STOPPED;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // Only a paused source is played, because alSourcePlay restarts a playing or stopped one from
    // the beginning.
    if (state == AL_PAUSED) alSourcePlay(sourceId);
    alGetError();
}

// Reaches every source, including those held by sound sources. It does not test functioning_; with
// no sources the loop is empty.
void CDSoundEngine::stopAllSounds() {
    CDContextScope scope(context);
    for (int i = 0; i < sourceTotal_; ++i) alSourceStop(_sources[size_t(i)].alName);
    alGetError();
}

void CDSoundEngine::pauseAllSounds() {
    for (int i = 0; i < sourceTotal_; ++i) pauseSound(_sources[size_t(i)].alName);
}

// Resumes whatever is paused, including sources that were paused one by one before pauseAllSounds.
void CDSoundEngine::resumeAllSounds() {
    for (int i = 0; i < sourceTotal_; ++i) resumeSound(_sources[size_t(i)].alName);
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId) {
    if (!functioning_ || sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) return;
    CDContextScope scope(context);
    for (int status : _sourceGroups[size_t(sourceGroupId)].statuses) {
        // The shift drops the lock bit, so sources held by sound sources are stopped along with
        // the rest of the group.
        alSourceStop(_sources[size_t(status >> 1)].alName);
    }
    alGetError();
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible) {
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) return;
    _sourceGroups[size_t(sourceGroupId)].nonInterruptible = isNonInterruptible;
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) return;
    _sourceGroups[size_t(sourceGroupId)].enabledFlag = enabled;
    if (enabled) stopSourceGroup(sourceGroupId);
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId) const {
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) return false;
    return _sourceGroups[size_t(sourceGroupId)].enabledFlag;
}

// ---------------------------------------------------------------------------------------------
// Buffers

bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    const std::string path = CDUtilities::fullPathFromRelativePath(filePath);
    if (path.empty()) return false;
    int32_t size = 0, format = 0, rate = 0;
    // Decoding runs before the buffer lock is taken, so a slow file does not hold up plays on
    // other threads. A null result is passed on, and loadBufferFromData then marks the record as
    // failed. OpenAL copies the samples, so they can be freed on return.
    CDPcmData pcm = CDDecodeSoundFile(path, &size, &format, &rate);
    return loadBufferFromData(soundId, pcm.get(), format, size, rate);
}

// The lock is recursive because unloadBuffer takes it again. Any failure after the record is found
// leaves it in a state other than BUFFER_LOADED, so playSound refuses the sound.
bool CDSoundEngine::loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size,
                                       ALsizei freq) {
    std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
    if (soundId < 0 || !functioning_) return false;
    if (soundId >= _bufferTotal) {
        // Grows in whole increments, just far enough to include the id: an id equal to the current
        // total adds one increment, an id one full increment higher adds two.
        const int increment = ((soundId - _bufferTotal) / CD_BUFFERS_INCREMENT + 1) * CD_BUFFERS_INCREMENT;
        CDContextScope scope(context);
        if (!_resizeBuffers(increment)) return false;
    }
    // Taken only after the resize, which may have moved the records.
    _bufferInfo& record = _buffers[size_t(soundId)];
    if (!soundData || !context) {
        record.loadState = BUFFER_FAILED;
        return false;
    }
    // A used or failed record gets a fresh buffer first, since OpenAL rejects new data for a
    // buffer that is attached to a source.
    if (record.loadState != BUFFER_EMPTY && !unloadBuffer(soundId)) return false;
    CDContextScope scope(context);
    alGetError();
    alBufferData(record.alName, format, soundData, size, freq);
    const ALenum error = alGetError();
    lastErrorCode_ = error;
    if (error != AL_NO_ERROR) {
        record.loadState = BUFFER_FAILED;
        return false;
    }
    record.format = format;
    record.byteSize = size;
    record.frequency = freq;
    record.loadState = BUFFER_LOADED;
    return true;
}

// Detaches the buffer from its sources, deletes it and generates a new one, so that a record in
// the BUFFER_EMPTY state can be filled at once. Sounds playing from the buffer are cut off.
bool CDSoundEngine::unloadBuffer(int soundId) {
    std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
    if (soundId < 0 || soundId >= _bufferTotal || !context) return false;
    _bufferInfo& record = _buffers[size_t(soundId)];
    CDContextScope scope(context);
    for (int i = 0; i < sourceTotal_; ++i) {
        _sourceInfo& source = _sources[size_t(i)];
        if (!source.usable || source.attachedBuffer != record.alName) continue;
        alSourceStop(source.alName);
        alGetError();
        // Stopping alone is not enough: a stopped source still holds its buffer, and the deletion
        // below would fail.
        alSourcei(source.alName, AL_BUFFER, 0);
        if (alGetError() == AL_NO_ERROR) source.attachedBuffer = 0;
    }
    alDeleteBuffers(1, &record.alName);
    lastErrorCode_ = alGetError();
    if (lastErrorCode_ != AL_NO_ERROR) {
        record.loadState = BUFFER_FAILED;
        return false;
    }
    alGenBuffers(1, &record.alName);
    lastErrorCode_ = alGetError();
    if (lastErrorCode_ != AL_NO_ERROR) {
        record.loadState = BUFFER_FAILED;
        return false;
    }
    record.loadState = BUFFER_EMPTY;
    return true;
}

// The accessors below call this with the lock already held, which works because the mutex is
// recursive. The lock must span both the check and their read of the record, or a loader could
// change it in between.
bool CDSoundEngine::validateBufferId(int soundId) {
    std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
    return soundId >= 0 && soundId < _bufferTotal && _buffers[size_t(soundId)].loadState == BUFFER_LOADED;
}

int CDSoundEngine::bufferLoadState(int soundId) {
    std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
    // An id outside the table looks the same as one that has not been loaded yet.
    if (soundId < 0 || soundId >= _bufferTotal) return BUFFER_EMPTY;
    return _buffers[size_t(soundId)].loadState;
}

// Gives -1 for a sound that is not loaded and 0 for an unlisted format or a rate that is not
// positive. The factor is one over the bytes per sample frame: 176400 bytes of 16-bit stereo at
// 44100 Hz give 0.25 * 176400 / 44100 = 1 second.
float CDSoundEngine::bufferDurationInSeconds(int soundId) {
    std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
    if (!validateBufferId(soundId)) return -1.0f;
    const _bufferInfo& record = _buffers[size_t(soundId)];
    float factor = 0.0f;
    switch (record.format) {
        case AL_FORMAT_MONO8:
            factor = 1.0f;
            break;
        case AL_FORMAT_MONO16:
        case AL_FORMAT_STEREO8:
            factor = 0.5f;
            break;
        case AL_FORMAT_STEREO16:
            factor = 0.25f;
            break;
        default:
            break;
    }
    if (record.frequency <= 0) return 0.0f;
    return factor * float(record.byteSize) / float(record.frequency);
}

ALsizei CDSoundEngine::bufferSizeInBytes(int soundId) {
    std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
    return validateBufferId(soundId) ? _buffers[size_t(soundId)].byteSize : -1;
}

ALsizei CDSoundEngine::bufferFrequencyInHertz(int soundId) {
    std::lock_guard<std::recursive_mutex> guard(_mutexBufferLoad);
    return validateBufferId(soundId) ? _buffers[size_t(soundId)].frequency : -1;
}

// Starts one thread for the whole batch and returns at once. Threads that have already finished
// are collected here, so that they do not pile up until the destructor.
void CDSoundEngine::loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest>& requests) {
    std::lock_guard<std::mutex> guard(_loadersLock);
    asynchLoadProgress_ = 0.0f;
    joinFinishedLoaders(false);
    // Shared by the thread and the list entry. It is set after main has returned, so a loader
    // still inside its completion notification does not count as finished and is not joined by its
    // own observer's call.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto loader = std::make_shared<CDAsynchBufferLoader>(requests, this);
    _loaders.push_back({std::thread([loader, done] {
                            loader->main();
                            done->store(true);
                        }),
                        done});
}

// With all set, waits for every loader; otherwise collects just those that report being done, so
// the joins are short.
void CDSoundEngine::joinFinishedLoaders(bool all) {
    std::vector<Loader> finished;
    {
        std::unique_lock<std::mutex> guard(_loadersLock, std::defer_lock);
        // loadBuffersAsynchronously calls in with the lock held; the destructor without.
        if (all) guard.lock();
        for (auto it = _loaders.begin(); it != _loaders.end();) {
            if (all || it->done->load()) {
                finished.push_back(std::move(*it));
                it = _loaders.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The entries were moved out first, so the destructor waits without _loadersLock. A loader
    // whose observer starts another batch needs that lock and could otherwise never finish.
    for (Loader& loader : finished) {
        if (!loader.thread.joinable()) continue;
        // An observer of the completion may drop the last reference from the loader itself.
        if (loader.thread.get_id() == std::this_thread::get_id()) {
            loader.thread.detach();
        } else {
            loader.thread.join();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Gain, mute and enabling

float CDSoundEngine::masterGain() {
    if (mute_ || !context) return _preMuteGain;
    CDContextScope scope(context);
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void CDSoundEngine::setMasterGain(float gain) {
    // A gain set while muted is only remembered. With a gain of 0.8, muting, setting 0.5 and
    // unmuting gives 0.5.
    if (mute_ || !context) {
        _preMuteGain = gain;
        return;
    }
    CDContextScope scope(context);
    alListenerf(AL_GAIN, gain);
}

void CDSoundEngine::setMute(bool mute) {
    if (mute == mute_) return;
    if (mute) {
        // Read before mute_ is set, because masterGain would then return the old remembered value
        // instead of the listener's.
        _preMuteGain = masterGain();
        mute_ = true;
        if (context) {
            CDContextScope scope(context);
            alListenerf(AL_GAIN, 0.0f);
        }
    } else {
        // Cleared first, or setMasterGain would just store the value and leave the listener
        // silent.
        mute_ = false;
        setMasterGain(_preMuteGain);
    }
}

// Disabling stops all sounds and makes playSound refuse new ones; enabling again does not restart
// anything.
void CDSoundEngine::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled) stopAllSounds();
}

// ---------------------------------------------------------------------------------------------
// Background loading and paths

CDAsynchBufferLoader::CDAsynchBufferLoader(std::vector<CDBufferLoadRequest> loadRequests,
                                           CDSoundEngine* soundEngine)
    : _loadRequests(std::move(loadRequests)), _soundEngine(soundEngine) {}

// Loads the requests one after another on the loader's thread. A failed load still advances the
// progress and does not end the batch, so observers learn the outcome of each sound from
// bufferLoadState.
void CDAsynchBufferLoader::main() {
    _soundEngine->setAsynchLoadProgress(0.0f);
    // Four requests advance the progress by 0.25 each; an empty batch avoids the division by zero.
    const float step = _loadRequests.empty() ? 0.0f : 1.0f / float(_loadRequests.size());
    for (const CDBufferLoadRequest& request : _loadRequests) {
        _soundEngine->loadBuffer(request.soundId, request.filePath);
        _soundEngine->setAsynchLoadProgress(_soundEngine->asynchLoadProgress() + step);
    }
    // Set outright, since repeated additions of a rounded step may not sum to exactly 1 and an
    // empty batch adds nothing.
    _soundEngine->setAsynchLoadProgress(1.0f);
    // This comes last because an observer may drop the final reference to the engine; _soundEngine
    // must not be used after it.
    CDNotificationCenter::postNotification(kCDN_AsynchLoadComplete);
}

// Looks for a relative path inside the bundle and falls back to the path as given.
// "sounds/hit.wav" splits into "sounds/" and "hit.wav", which are appended directly to the bundle
// path. Absolute paths, empty ones and those ending in a slash come back unchanged.
std::string CDUtilities::fullPathFromRelativePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    if (name.empty()) return path;
    const std::string candidate = sim::Paths::bundle() + folder + name;
    struct stat info;
    // Only a regular file counts, so a directory of the same name is not mistaken for a sound.
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return candidate;
    return path;
}

}  // namespace bolt
