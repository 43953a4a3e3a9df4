/*
 * Plays a scene object's sound by handing calls to the one shared audio engine. The component
 * itself keeps a file and a loop flag, which the play calls without arguments use. Scene data
 * comes in through readComponentData and serialize, which preload the file and, for background
 * music, start it at once. Music and effects share the one stored file, so the latest preload or
 * setFile decides what both play.
 */
#include "bolt/editor-support/components/ComAudio.h"

#include <new>

#include "bolt/audio/ios/manager/SimpleAudioEngine.h"
#include "bolt/editor-support/components/ComponentSource.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/foundation/ObjectFactory.h"

namespace studio {

// Named, not anonymous: the library is built in unity batches.
namespace com_audio_detail {

// The factory knows the type as "ComAudio", while init names the component "BTComAudio"; the two
// strings are not interchangeable.
const bolt::ObjectFactory::TypeInfo kComAudioTypeInfo("ComAudio", &ComAudio::createInstance);

// Asked for on each call, so no engine pointer is kept across end().
SimpleSound::SimpleAudioEngine* engine() {
    return SimpleSound::SimpleAudioEngine::getInstance();
}

// Positions of the scene entry's values in a binary component's child array.
constexpr int kBinaryFileData = 4;
// Used for binary scenes; JSON scenes find the flag by its key, "loop".
constexpr int kBinaryLoop = 5;

}  // namespace com_audio_detail

using namespace com_audio_detail;

ComAudio* ComAudio::create() {
    auto* component = new (std::nothrow) ComAudio();
    if (component && component->init()) {
        component->autorelease();
        return component;
    }
    // Reached when init fails and also when the allocation did; deleting null does nothing.
    delete component;
    return nullptr;
}

bolt::Ref* ComAudio::createInstance() {
    return create();
}

bool ComAudio::init() {
    setName("BTComAudio");
    return true;
}

// Music is started by serialize, not here, so a component that leaves and enters again stays
// silent until something calls play.
void ComAudio::onEnter() {}

void ComAudio::onExit() {
    stopBackgroundMusic(true);
    stopAllEffects();
}

bool ComAudio::readComponentData(void* data) {
    return serialize(static_cast<const ComponentSource*>(data));
}

// The class name, the file data with its path, and a resource type of 0 (plain files) are required.
// A binary scene attaches the component even when it names no file or an unknown class; JSON data
// is then refused.
bool ComAudio::serialize(const ComponentSource* source) {
    if (!source) return false;
    const bool binary = source->isBinary();
    ComponentFileData entry;
    if (!source->readFileData(kBinaryFileData, &entry) || !entry.hasPath || entry.resourceType != 0)
        return false;
    const char* loopText = binary ? source->binaryText(kBinaryLoop) : nullptr;
    // A binary entry without loop text, or a JSON one without "loop", does not loop. The JSON
    // document is touched for non-binary sources alone.
    const bool loop = binary ? loopText && xmlInt(loopText) != 0
                             : JsonAccessor::getInstance()->getIntValue(*source->json, "loop", 0) != 0;
    // Set before the path is checked, so a binary entry that names no file still gets its name.
    setName(entry.componentName());
    if (entry.path.empty()) return binary;

    std::string path;
    // A path that cannot be resolved is refused for binary scenes too, unlike an empty one.
    if (!resolveSceneFilePath(entry.path, &path)) return false;
    if (entry.className == "BTBackgroundAudio") {
        preloadBackgroundMusic(path.c_str());
        setFile(path.c_str());
        // Must follow the preload, which resets the flag. With loop true, the preload leaves false
        // and this puts true back, so a later playBackgroundMusic() loops as well.
        setLoop(loop);
        playBackgroundMusic(path.c_str(), loop);
        return true;
    }
    if (entry.className == "BTComAudio") {
        preloadEffect(path.c_str());
        return true;
    }
    return binary;
}

void ComAudio::end() {
    SimpleSound::SimpleAudioEngine::end();
}

// Replaces the stored file and clears the loop flag; call setLoop after this, not before.
void ComAudio::preloadBackgroundMusic(const char* path) {
    engine()->preloadBackgroundMusic(path);
    setFile(path);
    setLoop(false);
}

// Stores neither argument: a later call without arguments still plays the file and flag kept
// before.
void ComAudio::playBackgroundMusic(const char* path, bool loop) {
    engine()->playBackgroundMusic(path, loop);
}

void ComAudio::playBackgroundMusic(const char* path) {
    engine()->playBackgroundMusic(path, false);
}

void ComAudio::playBackgroundMusic() {
    engine()->playBackgroundMusic(_filePath.c_str(), _loop);
}

void ComAudio::stopBackgroundMusic(bool releaseData) {
    engine()->stopBackgroundMusic(releaseData);
}

void ComAudio::stopBackgroundMusic() {
    engine()->stopBackgroundMusic(false);
}

void ComAudio::pauseBackgroundMusic() {
    engine()->pauseBackgroundMusic();
}

void ComAudio::resumeBackgroundMusic() {
    engine()->resumeBackgroundMusic();
}

void ComAudio::rewindBackgroundMusic() {
    engine()->rewindBackgroundMusic();
}

bool ComAudio::willPlayBackgroundMusic() {
    return engine()->willPlayBackgroundMusic();
}

bool ComAudio::isBackgroundMusicPlaying() {
    return engine()->isBackgroundMusicPlaying();
}

float ComAudio::getBackgroundMusicVolume() {
    return engine()->getBackgroundMusicVolume();
}

void ComAudio::setBackgroundMusicVolume(float volume) {
    engine()->setBackgroundMusicVolume(volume);
}

float ComAudio::getEffectsVolume() {
    return engine()->getEffectsVolume();
}

void ComAudio::setEffectsVolume(float volume) {
    engine()->setEffectsVolume(volume);
}

unsigned int ComAudio::playEffect(const char* path, bool loop) {
    return engine()->playEffect(path, loop, 1.0f, 0.0f, 1.0f);
}

unsigned int ComAudio::playEffect(const char* path) {
    return engine()->playEffect(path, false, 1.0f, 0.0f, 1.0f);
}

// Plays whatever file was stored last, even one stored by preloadBackgroundMusic.
unsigned int ComAudio::playEffect() {
    return engine()->playEffect(_filePath.c_str(), _loop, 1.0f, 0.0f, 1.0f);
}

void ComAudio::pauseEffect(unsigned int soundId) {
    engine()->pauseEffect(soundId);
}

void ComAudio::pauseAllEffects() {
    engine()->pauseAllEffects();
}

void ComAudio::resumeEffect(unsigned int soundId) {
    engine()->resumeEffect(soundId);
}

void ComAudio::resumeAllEffects() {
    engine()->resumeAllEffects();
}

void ComAudio::stopEffect(unsigned int soundId) {
    engine()->stopEffect(soundId);
}

void ComAudio::stopAllEffects() {
    engine()->stopAllEffects();
}

void ComAudio::preloadEffect(const char* path) {
    engine()->preloadEffect(path);
    setFile(path);
    setLoop(false);
}

// The stored file name stays, so playEffect() still asks for it afterwards.
void ComAudio::unloadEffect(const char* path) {
    engine()->unloadEffect(path);
}

}  // namespace studio
