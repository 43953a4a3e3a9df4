/*
 * Forwards calls made with C strings to the platform engine, after turning file names into full
 * paths and limiting the two overall volumes to 0..1. The wrapper holds no audio state: values
 * read back come from the platform side. end() ends both sides, and later use through getInstance
 * builds them again.
 */
#include "bolt/audio/ios/manager/SimpleAudioEngine.h"

#include <cmath>
#include <new>

#include "bolt/audio/ios/manager/SimpleAudioEngineNative.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Ref.h"

namespace SimpleSound {

namespace simple_sound_detail {
SimpleAudioEngine* instance = nullptr;

// A null name counts as an empty one, since a std::string must not be built from a null pointer.
// Unloading uses this lookup; playing and preloading use soundPath.
std::string fullPath(const char* filePath) {
    return bolt::FileUtils::getInstance()->fullPathForFilename(filePath ? filePath : "");
}

// The path of a file the script asks to play or preload: empty, after the one warning naming it,
// when it is not there (the engine then refuses it as before).
std::string soundPath(const char* filePath) {
    return bolt::FileUtils::getInstance()->fullPathOrWarn("SimpleAudioEngine", filePath ? filePath : "");
}

// Not cached: end() tears the platform engine down, and sharedEngine() builds a new one on the
// next call.
bolt::SimpleAudioEngine* native() {
    return bolt::SimpleAudioEngine::sharedEngine();
}

float clampVolume(float volume) {
    // NaN is tested first because both comparisons below are false for it and would let it
    // through. Otherwise -0.2 gives 0, 1.7 gives 1 and 0.5 stays.
    if (std::isnan(volume)) return 1.0f;
    return volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
}
}  // namespace simple_sound_detail

using namespace simple_sound_detail;

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    // Yields null instead of throwing when the allocation fails, and the next call then tries
    // again.
    if (!instance) instance = new (std::nothrow) SimpleAudioEngine();
    return instance;
}

// Scripts are handed the instance and can end it: their handle goes with it.
SimpleAudioEngine::~SimpleAudioEngine() {
    bolt::forgetScriptHandles(this);
}

void SimpleAudioEngine::end() {
    if (instance) {
        delete instance;
        instance = nullptr;
    }
    // Runs even without a wrapper instance, as the platform engine can be built through its own
    // sharedEngine().
    bolt::SimpleAudioEngine::end();
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    native()->preloadBackgroundMusic(soundPath(filePath));
}
void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    native()->playBackgroundMusic(soundPath(filePath), loop);
}
void SimpleAudioEngine::stopBackgroundMusic(bool) {
    native()->stopBackgroundMusic();
}
void SimpleAudioEngine::pauseBackgroundMusic() {
    native()->pauseBackgroundMusic();
}
void SimpleAudioEngine::resumeBackgroundMusic() {
    native()->resumeBackgroundMusic();
}
void SimpleAudioEngine::rewindBackgroundMusic() {
    native()->rewindBackgroundMusic();
}
bool SimpleAudioEngine::willPlayBackgroundMusic() {
    return native()->willPlayBackgroundMusic();
}
bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    return native()->isBackgroundMusicPlaying();
}
float SimpleAudioEngine::getBackgroundMusicVolume() {
    return native()->backgroundMusicVolume();
}
void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    native()->setBackgroundMusicVolume(clampVolume(volume));
}
float SimpleAudioEngine::getEffectsVolume() {
    return native()->effectsVolume();
}
void SimpleAudioEngine::setEffectsVolume(float volume) {
    native()->setEffectsVolume(clampVolume(volume));
}
unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan,
                                           float gain) {
    // Pitch, pan and gain go through as given; clamping is done for the two overall volumes alone.
    return native()->playEffect(soundPath(filePath), loop, pitch, pan, gain);
}
void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    native()->pauseEffect(soundId);
}
void SimpleAudioEngine::pauseAllEffects() {
    native()->pauseAllEffects();
}
void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    native()->resumeEffect(soundId);
}
void SimpleAudioEngine::resumeAllEffects() {
    native()->resumeAllEffects();
}
void SimpleAudioEngine::stopEffect(unsigned int soundId) {
    native()->stopEffect(soundId);
}
void SimpleAudioEngine::stopAllEffects() {
    native()->stopAllEffects();
}
void SimpleAudioEngine::preloadEffect(const char* filePath) {
    native()->preloadEffect(soundPath(filePath));
}
void SimpleAudioEngine::unloadEffect(const char* filePath) {
    // Buffers are found by full path, so the name has to resolve to the same string as when the
    // effect was loaded.
    native()->unloadEffect(fullPath(filePath));
}

}  // namespace SimpleSound
