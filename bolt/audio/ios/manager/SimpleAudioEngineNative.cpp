/*
 * Splits the simple audio calls between two paths: music goes straight to the audio manager, while
 * an effect's path is first turned into a buffer id, which the sound engine then plays. Both paths
 * use pointers shared by the whole file, filled by init() and cleared by end() and the destructor,
 * so sharedEngine() has to run before the forwarding calls. The lock covers building and teardown,
 * not playback.
 */
#include "bolt/audio/ios/manager/SimpleAudioEngineNative.h"

#include <mutex>

#include "bolt/audio/ios/manager/CDAudioManager.h"
#include "bolt/audio/ios/manager/CDBufferManager.h"
#include "bolt/audio/ios/sound/CDSoundEngine.h"

namespace bolt {

namespace simple_audio_detail {
// Recursive, so code reached from building or teardown may call sharedEngine() or end() on the
// same thread without blocking itself.
std::recursive_mutex facadeLock;
SimpleAudioEngine* sharedEngineInstance = nullptr;
CDAudioManager* facadeManager = nullptr;
CDSoundEngine* facadeSoundEngine = nullptr;
// Owned here, through the object made in init() and released in end(); the sound engine above is
// borrowed from the audio manager.
CDBufferManager* facadeBufferManager = nullptr;
}  // namespace simple_audio_detail

using namespace simple_audio_detail;

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::recursive_mutex> lock(facadeLock);
    if (!sharedEngineInstance) {
        auto* engine = new SimpleAudioEngine();
        engine->init();
        // Stored once init() has filled the pointers, which the forwarding methods use without a
        // null check.
        sharedEngineInstance = engine;
    }
    return sharedEngineInstance;
}

bool SimpleAudioEngine::init() {
    facadeManager = CDAudioManager::sharedManager();
    facadeSoundEngine = facadeManager->soundEngine();
    facadeBufferManager = new CDBufferManager();
    facadeBufferManager->initWithEngine(facadeSoundEngine);
    mute_ = false;
    enabled_ = true;
    return true;
}

SimpleAudioEngine::~SimpleAudioEngine() {
    // Nothing is released here: end() lets go of the buffer manager before it drops the instance.
    // facadeSoundEngine is set back to null in this place alone.
    facadeManager = nullptr;
    facadeSoundEngine = nullptr;
    facadeBufferManager = nullptr;
}

void SimpleAudioEngine::end() {
    std::lock_guard<std::recursive_mutex> lock(facadeLock);
    facadeManager = nullptr;
    // The buffer manager goes before the sound engine it unloads into.
    CDBufferManager* bufferManager = facadeBufferManager;
    facadeBufferManager = nullptr;
    if (bufferManager) bufferManager->release();
    CDAudioManager::end();
    if (sharedEngineInstance) sharedEngineInstance->release();
    sharedEngineInstance = nullptr;
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    facadeManager->preloadBackgroundMusic(filePath);
}
void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    facadeManager->playBackgroundMusic(filePath, loop);
}
void SimpleAudioEngine::stopBackgroundMusic() {
    facadeManager->stopBackgroundMusic();
}
void SimpleAudioEngine::pauseBackgroundMusic() {
    facadeManager->pauseBackgroundMusic();
}
void SimpleAudioEngine::resumeBackgroundMusic() {
    facadeManager->resumeBackgroundMusic();
}
void SimpleAudioEngine::rewindBackgroundMusic() {
    facadeManager->rewindBackgroundMusic();
}
bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    return facadeManager->isBackgroundMusicPlaying();
}
bool SimpleAudioEngine::willPlayBackgroundMusic() {
    return facadeManager->willPlayBackgroundMusic();
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan,
                                     float gain) {
    // The first play of a file loads it here; after a preload the id is already in the map. A
    // failed load leaves no entry, so the next play tries again.
    const int soundId = facadeBufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return kSoundRefused;
    return facadeSoundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}
// This id is the one playEffect returned for a play, not the buffer id that its local soundId
// holds.
void SimpleAudioEngine::stopEffect(ALuint soundId) {
    facadeSoundEngine->stopSound(soundId);
}
void SimpleAudioEngine::pauseEffect(ALuint soundId) {
    facadeSoundEngine->pauseSound(soundId);
}
void SimpleAudioEngine::resumeEffect(ALuint soundId) {
    facadeSoundEngine->resumeSound(soundId);
}
void SimpleAudioEngine::pauseAllEffects() {
    facadeSoundEngine->pauseAllSounds();
}
void SimpleAudioEngine::resumeAllEffects() {
    facadeSoundEngine->resumeAllSounds();
}
void SimpleAudioEngine::stopAllEffects() {
    facadeSoundEngine->stopAllSounds();
}
void SimpleAudioEngine::preloadEffect(const std::string& filePath) {
    facadeBufferManager->bufferForFile(filePath, true);
}
void SimpleAudioEngine::unloadEffect(const std::string& filePath) {
    // Needs the path exactly as it was loaded; an unknown one changes nothing.
    facadeBufferManager->releaseBufferForFile(filePath);
}
CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    const int soundId = facadeBufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return nullptr;
    return facadeSoundEngine->soundSourceForSound(soundId, 0);
}

void SimpleAudioEngine::setMute(bool mute) {
    // Compared with the copy kept here, so a repeated value does not go down to the manager again.
    if (mute == mute_) return;
    mute_ = mute;
    facadeManager->setMute(mute);
}
void SimpleAudioEngine::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    facadeManager->setEnabled(enabled);
}
float SimpleAudioEngine::backgroundMusicVolume() {
    return facadeManager->backgroundMusic()->volume();
}
void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    facadeManager->backgroundMusic()->setVolume(volume);
}
float SimpleAudioEngine::effectsVolume() {
    // Effects share one level, the engine's master gain; the gain of a single play is passed
    // separately to playSound.
    return facadeSoundEngine->masterGain();
}
void SimpleAudioEngine::setEffectsVolume(float volume) {
    facadeSoundEngine->setMasterGain(volume);
}

}  // namespace bolt
