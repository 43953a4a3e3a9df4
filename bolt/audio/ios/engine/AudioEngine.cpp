/*
 * Keeps one process-wide table of audio instances and hands the sound itself to an
 * AudioEngineImpl. A play passes the file check, the engine limit and the profile limits before
 * the implementation gives out an id; the record under that id then links to its path entry and
 * its profile slot. Later calls look the record up first and do nothing, or give a default answer,
 * for an unknown id. Records exist only while the implementation does, so a call that found a
 * record uses it without a null check.
 */
#include "bolt/audio/ios/engine/AudioEngine.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "bolt/audio/ios/engine/AudioEngineImpl.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "sim/Clock.h"

namespace bolt {
namespace experimental {

namespace {

struct EngineState {
    EngineState() {
        instancesById.max_load_factor(1.0f);
        instancesByPath.max_load_factor(1.0f);
        profileSlotsByName.max_load_factor(1.0f);
    }
    std::unordered_map<int, AudioEngine::InstanceRecord> instancesById;
    std::unordered_map<std::string, std::list<int>> instancesByPath;
    std::unordered_map<std::string, AudioEngine::ProfileSlot> profileSlotsByName;
    // Made by the first getDefaultProfile and kept for the process: a script may still hold its
    // profile after end, which only resets it.
    std::unique_ptr<AudioEngine::ProfileSlot> defaultSlotStorage;
    AudioEngine::ProfileSlot* defaultProfileSlot = nullptr;
    unsigned int maxInstances = kMaxAudioInstances;
    AudioEngineImpl* impl = nullptr;
};

EngineState& state() {
    static EngineState s;
    return s;
}

// Looks up without inserting, so asking about an unknown id leaves no record behind. The pointer
// survives later insertions, since unordered_map does not move its elements on a rehash, but not
// the erasing of that id.
AudioEngine::InstanceRecord* recordOf(int audioID) {
    auto& records = state().instancesById;
    auto it = records.find(audioID);
    return it == records.end() ? nullptr : &it->second;
}

double wallClockSeconds() {
    return sim::currentClock().now();
}

void removeFrom(std::list<int>& ids, int audioID) {
    ids.remove(audioID);
}

}  // namespace

namespace audio_detail {
AudioEngineImpl* currentAudioEngineImpl() {
    return state().impl;
}
}  // namespace audio_detail

// The implementation is stored only once init succeeded. After a failure impl stays null, the
// half-built object is released, and the next play tries again.
bool AudioEngine::lazyInit() {
    EngineState& s = state();
    if (s.impl) return true;
    auto* impl = new (std::nothrow) AudioEngineImpl();
    if (!impl) return false;
    if (!impl->init()) {
        impl->release();
        return false;
    }
    s.impl = impl;
    return true;
}

int AudioEngine::play2d(const std::string& filePath, bool loop, float volume, const AudioProfile* profile) {
    if (!lazyInit()) return kInvalidAudioId;
    if (!FileUtils::getInstance()->isFileExist(filePath)) {
        FileUtils::getInstance()->warnFileNotFound("AudioEngine", filePath);
        return kInvalidAudioId;
    }
    EngineState& s = state();

    // Without a profile, or with the default one itself, the default slot counts the play if it
    // exists. Another profile is filed under its name and its settings replace those stored there
    // before, so two profiles of one name share one count.
    ProfileSlot* slot = s.defaultProfileSlot;
    if (profile && !(s.defaultProfileSlot && profile == &s.defaultProfileSlot->profile)) {
        slot = &s.profileSlotsByName[profile->name];
        if (&slot->profile != profile) slot->profile = *profile;
    }

    if (s.instancesById.size() >= s.maxInstances) {
        printLog("Fail to play %s cause by limited max instance of AudioEngine", filePath.c_str());
        return kInvalidAudioId;
    }
    if (slot) {
        if (slot->profile.maxInstances != 0 && slot->instanceIds.size() >= slot->profile.maxInstances) {
            printLog("Fail to play %s cause by limited max instance of AudioProfile", filePath.c_str());
            return kInvalidAudioId;
        }
        if (slot->profile.minDelay > kDelayPrecision) {
            double now = wallClockSeconds();
            // A lastPlayTime of 0 means no play was accepted yet, so the first one passes. With
            // minDelay 0.5 and a last play at 10.0, a play at 10.3 is refused and one at 10.6 goes
            // ahead; refused plays do not move lastPlayTime.
            if (slot->lastPlayTime > kDelayPrecision && now - slot->lastPlayTime <= slot->profile.minDelay) {
                printLog("Fail to play %s cause by limited minimum delay", filePath.c_str());
                return kInvalidAudioId;
            }
        }
    }

    // Written as a negation so that NaN takes this branch too: NaN becomes 1, -0.5 becomes 0, and
    // 1.5 is cut to 1 below.
    if (!(volume >= 0.0f))
        volume = std::isnan(volume) ? 1.0f : 0.0f;
    else if (volume > 1.0f)
        volume = 1.0f;

    int audioID = s.impl->play2d(filePath, loop, volume);
    if (audioID == kInvalidAudioId) return kInvalidAudioId;

    // The record points at the key of this map entry instead of holding its own string, so the
    // entry must outlive the records of the path. forget leaves an emptied list in place, which
    // keeps the key valid.
    auto pathEntry = s.instancesByPath.try_emplace(filePath).first;
    pathEntry->second.push_back(audioID);
    // The player may have started already (a decoded file starts at once) and made the record.
    InstanceRecord& record = s.instancesById[audioID];
    // The state field is not written here: instanceStarted may already have set it to PLAYING, and
    // a new record begins as LOADING.
    record.volume = volume;
    record.loop = loop;
    record.is3d = false;
    record.filePath = &pathEntry->first;
    if (slot) {
        slot->lastPlayTime = wallClockSeconds();
        slot->instanceIds.push_back(audioID);
    }
    record.profileSlot = slot;
    return audioID;
}

void AudioEngine::instanceStarted(int audioID) {
    state().instancesById[audioID].state = PLAYING;
}

std::string AudioEngine::pathOf(int audioID) {
    InstanceRecord* record = recordOf(audioID);
    return record && record->filePath ? *record->filePath : std::string();
}

void AudioEngine::setLoop(int audioID, bool loop) {
    InstanceRecord* record = recordOf(audioID);
    if (!record || record->loop == loop) return;
    state().impl->setLoop(audioID, loop);
    record->loop = loop;
}

bool AudioEngine::isLoop(int audioID) {
    InstanceRecord* record = recordOf(audioID);
    if (!record) {
        printLog("AudioEngine::isLoop-->The audio instance %d is non-existent", audioID);
        return false;
    }
    return record->loop;
}

void AudioEngine::setVolume(int audioID, float volume) {
    InstanceRecord* record = recordOf(audioID);
    if (!record) return;
    if (!(volume >= 0.0f))
        volume = std::isnan(volume) ? 1.0f : 0.0f;
    else if (volume > 1.0f)
        volume = 1.0f;
    if (record->volume == volume) return;
    state().impl->setVolume(audioID, volume);
    record->volume = volume;
}

float AudioEngine::getVolume(int audioID) {
    InstanceRecord* record = recordOf(audioID);
    if (!record) {
        printLog("AudioEngine::getVolume-->The audio instance %d is non-existent", audioID);
        return 0.0f;
    }
    return record->volume;
}

// Only a PLAYING instance can be paused: one that is still loading is left alone and starts when
// its data is ready.
void AudioEngine::pause(int audioID) {
    InstanceRecord* record = recordOf(audioID);
    if (!record || record->state != PLAYING) return;
    state().impl->pause(audioID);
    record->state = PAUSED;
}

void AudioEngine::pauseAll() {
    for (auto& entry : state().instancesById) {
        if (entry.second.state != PLAYING) continue;
        state().impl->pause(entry.first);
        entry.second.state = PAUSED;
    }
}

void AudioEngine::resume(int audioID) {
    InstanceRecord* record = recordOf(audioID);
    if (!record || record->state != PAUSED) return;
    state().impl->resume(audioID);
    record->state = PLAYING;
}

void AudioEngine::resumeAll() {
    for (auto& entry : state().instancesById) {
        if (entry.second.state != PAUSED) continue;
        state().impl->resume(entry.first);
        entry.second.state = PLAYING;
    }
}

// The finish callback does not run on this path; the implementation drops the player that holds
// it.
void AudioEngine::stop(int audioID) {
    if (!recordOf(audioID)) return;
    state().impl->stop(audioID);
    forget(audioID);
}

// Takes the id out of the profile's list, which frees a place under its maxInstances, and erases
// the record last because both lists are reached through it.
void AudioEngine::forget(int audioID) {
    EngineState& s = state();
    InstanceRecord* record = recordOf(audioID);
    if (!record) return;
    if (record->profileSlot) removeFrom(record->profileSlot->instanceIds, audioID);
    if (record->filePath) {
        auto it = s.instancesByPath.find(*record->filePath);
        if (it != s.instancesByPath.end()) removeFrom(it->second, audioID);
    }
    s.instancesById.erase(audioID);
}

void AudioEngine::stopAll() {
    EngineState& s = state();
    if (!s.impl) return;
    s.impl->stopAll();
    // The slots outlive the instances, so each id has to leave its slot's list or it would go on
    // counting against maxInstances. The path lists go whole.
    for (auto& entry : s.instancesById)
        if (entry.second.profileSlot) removeFrom(entry.second.profileSlot->instanceIds, entry.first);
    s.instancesByPath.clear();
    s.instancesById.clear();
}

float AudioEngine::getDuration(int audioID) {
    InstanceRecord* record = recordOf(audioID);
    if (!record || record->state == LOADING) return kTimeUnknown;
    if (record->duration == kTimeUnknown) record->duration = state().impl->getDuration(audioID);
    return record->duration;
}

float AudioEngine::getCurrentTime(int audioID) {
    InstanceRecord* record = recordOf(audioID);
    if (!record || record->state == LOADING) return 0.0f;
    return state().impl->getCurrentTime(audioID);
}

bool AudioEngine::setCurrentTime(int audioID, float sec) {
    InstanceRecord* record = recordOf(audioID);
    if (!record || record->state == LOADING) return false;
    return state().impl->setCurrentTime(audioID, sec);
}

void AudioEngine::setFinishCallback(int audioID,
                                    const std::function<void(int, const std::string&)>& callback) {
    if (!recordOf(audioID)) return;
    state().impl->setFinishCallback(audioID, callback);
}

// An ended or stopped instance has no record any more and so reads as FAILED, the same as an id
// never given out.
int AudioEngine::getState(int audioID) {
    InstanceRecord* record = recordOf(audioID);
    return record ? static_cast<int>(record->state) : static_cast<int>(FAILED);
}

AudioProfile* AudioEngine::getProfile(int audioID) {
    InstanceRecord* record = recordOf(audioID);
    return record && record->profileSlot ? &record->profileSlot->profile : nullptr;
}

AudioProfile* AudioEngine::getProfile(const std::string& profileName) {
    auto& slots = state().profileSlotsByName;
    auto it = slots.find(profileName);
    return it == slots.end() ? nullptr : &it->second.profile;
}

// Asking for the default profile switches it on: from then until end, plays without a profile are
// counted in its slot and held to its limits. The address is the same before and after end.
AudioProfile* AudioEngine::getDefaultProfile() {
    EngineState& s = state();
    if (!s.defaultProfileSlot) {
        if (!s.defaultSlotStorage) {
            s.defaultSlotStorage.reset(new (std::nothrow) ProfileSlot());
            if (!s.defaultSlotStorage) return nullptr;
        }
        *s.defaultSlotStorage = ProfileSlot();
        s.defaultProfileSlot = s.defaultSlotStorage.get();
    }
    return &s.defaultProfileSlot->profile;
}

bool AudioEngine::setMaxAudioInstance(int maxInstances) {
    if (maxInstances <= 0 || maxInstances > kMaxAudioInstances) return false;
    // Applies to later plays only; instances above a lowered limit keep going. The value outlives
    // end.
    state().maxInstances = static_cast<unsigned int>(maxInstances);
    return true;
}

int AudioEngine::getMaxAudioInstance() {
    return static_cast<int>(state().maxInstances);
}

// Stops the path's instances, then lets go of the decoded data. The path list needs no removal id
// by id, as the whole entry goes after the loop, once no record points at its key.
void AudioEngine::uncache(const std::string& filePath) {
    EngineState& s = state();
    auto it = s.instancesByPath.find(filePath);
    if (it != s.instancesByPath.end()) {
        std::vector<int> ids(it->second.begin(), it->second.end());
        for (int id : ids) {
            if (s.impl) s.impl->stop(id);
            InstanceRecord* record = recordOf(id);
            if (record) {
                if (record->profileSlot) removeFrom(record->profileSlot->instanceIds, id);
                s.instancesById.erase(id);
            }
        }
        s.instancesByPath.erase(filePath);
    }
    if (s.impl) s.impl->uncache(filePath);
}

void AudioEngine::uncacheAll() {
    EngineState& s = state();
    if (!s.impl) return;
    stopAll();
    s.impl->uncacheAll();
}

void AudioEngine::end() {
    EngineState& s = state();
    if (s.impl) {
        s.impl->release();
        s.impl = nullptr;
    }
    // Ids restart at 0 with the next implementation: no record from before may answer for them.
    s.instancesById.clear();
    s.instancesByPath.clear();
    // Named slots keep their address and their limits but forget their plays, so the next play is
    // not refused because of ids or times from before.
    for (auto& entry : s.profileSlotsByName) {
        entry.second.instanceIds.clear();
        entry.second.lastPlayTime = 0.0;
    }
    if (s.defaultSlotStorage) *s.defaultSlotStorage = ProfileSlot();
    s.defaultProfileSlot = nullptr;
}

}  // namespace experimental
}  // namespace bolt
