#pragma once

// A sound for a scene's game object: background music or an effect, with one file and one loop
// flag kept for the argument-less forms. Every operation goes to the simple audio engine, which is
// shared: removing the component stops all music and effects, not only its own.

#include <string>

#include "bolt/scene/nodes/Component.h"

namespace studio {

struct ComponentSource;

class ComAudio : public bolt::Component {
public:
    static ComAudio* create();
    static bolt::Ref* createInstance();

    bool init() override;
    // No script event: the component only plays sounds.
    void onEnter() override;
    // The owner let it go: the music stops (its data released) and so does every effect.
    void onExit() override;
    // Scene data: `data` is a ComponentSource.
    bool readComponentData(void* data) override;
    bool serialize(const ComponentSource* source);

    void end();

    void setFile(const char* path) { _filePath = path ? path : ""; }
    const char* getFile() const { return _filePath.c_str(); }
    void setLoop(bool loop) { _loop = loop; }
    bool isLoop() const { return _loop; }

    void preloadBackgroundMusic(const char* path);
    void playBackgroundMusic(const char* path, bool loop);
    void playBackgroundMusic(const char* path);
    void playBackgroundMusic();
    void stopBackgroundMusic(bool releaseData);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume();
    void setEffectsVolume(float volume);

    unsigned int playEffect(const char* path, bool loop);
    unsigned int playEffect(const char* path);
    unsigned int playEffect();
    void pauseEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int soundId);
    void resumeAllEffects();
    void stopEffect(unsigned int soundId);
    void stopAllEffects();
    void preloadEffect(const char* path);
    void unloadEffect(const char* path);

protected:
    ComAudio() = default;

private:
    std::string _filePath;
    bool _loop = false;
};

}  // namespace studio
