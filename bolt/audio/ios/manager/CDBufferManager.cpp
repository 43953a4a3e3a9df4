/*
 * Gives each sound file one buffer id in the sound engine, loading the file on its first request
 * and answering from the map after that.
 */
#include "bolt/audio/ios/manager/CDBufferManager.h"

#include "bolt/audio/ios/sound/CDSoundEngine.h"

namespace bolt {

bool CDBufferManager::initWithEngine(CDSoundEngine* soundEngine) {
    _soundEngine = soundEngine;
    _loadedBuffers.reserve(64);
    return true;
}

int CDBufferManager::bufferForFile(const std::string& filePath, bool create) {
    auto found = _loadedBuffers.find(filePath);
    if (found != _loadedBuffers.end()) return found->second;
    if (!create || !_soundEngine) return -1;
    int soundId;
    // With ids 0 and 1 loaded and 0 released, the next new file gets 0 and the one after it 2.
    if (!_freedBuffers.empty()) {
        soundId = _freedBuffers.back();
        _freedBuffers.pop_back();
    } else {
        soundId = _nextBufferId++;
    }
    if (_soundEngine->loadBuffer(soundId, filePath)) {
        _loadedBuffers[filePath] = soundId;
        return soundId;
    }
    _freedBuffers.push_back(soundId);
    return -1;
}

void CDBufferManager::releaseBufferForFile(const std::string& filePath) {
    // Asked without create, so releasing an unknown file does not load it first.
    const int soundId = bufferForFile(filePath, false);
    if (soundId == -1) return;
    if (_soundEngine) _soundEngine->unloadBuffer(soundId);
    _loadedBuffers.erase(filePath);
    _freedBuffers.push_back(soundId);
}

}  // namespace bolt
