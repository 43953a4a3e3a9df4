#pragma once

// The platform side of the simple audio engine: music goes to the audio manager's background
// channel, effects to buffers of its sound engine (through a buffer manager) played in source
// group 0. One instance per process, built on first use and torn down by end().

#include <AL/al.h>

#include <string>

#include "bolt/foundation/Ref.h"

namespace bolt {

class CDAudioManager;
class CDBufferManager;
class CDSoundEngine;
class CDSoundSource;

class SimpleAudioEngine : public Ref {
public:
    static SimpleAudioEngine* sharedEngine();
    // Tears down the instance, the buffer manager and the audio manager with its sound engine.
    static void end();

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath) { playBackgroundMusic(filePath, true); }
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();

    // A sound id: the OpenAL source the effect plays on, or kSoundRefused (the file cannot be
    // loaded) or kNoFreeSource.
    ALuint playEffect(const std::string& filePath, bool loop) {
        return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
    }
    ALuint playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(ALuint soundId);
    void pauseEffect(ALuint soundId);
    void resumeEffect(ALuint soundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);
    // A long-lived control of one source playing the file; null when it cannot be loaded.
    CDSoundSource* soundSourceForFile(const std::string& filePath);

    bool mute() const { return mute_; }
    void setMute(bool mute);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float effectsVolume();
    void setEffectsVolume(float volume);

    ~SimpleAudioEngine() override;

private:
    SimpleAudioEngine() = default;
    bool init();

    bool mute_ = false;
    bool enabled_ = true;
};

}  // namespace bolt
