#pragma once

// The engine's two-channel audio interface: one background-music track and any number of short
// sound effects. Scripts ("bt.SimpleAudioEngine"), the application shell (which pauses the music
// in the background) and the editor's audio component call it. Paths are resolved through the
// file utilities, then every call goes to the platform's simple audio engine.

#include <string>

namespace SimpleSound {

class SimpleAudioEngine {
public:
    static SimpleAudioEngine* getInstance();
    // Deletes the instance and tears the platform side down; the next getInstance builds anew.
    static void end();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    // The flag is accepted for callers that pass it and changes nothing.
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    // Clamped to 0..1; NaN gives 1.
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    virtual void setEffectsVolume(float volume);
    // The sound id of the play: 267312043 when the file cannot be loaded, 267313068 when no
    // source was free.
    virtual unsigned int playEffect(const char* filePath, bool loop = false, float pitch = 1.0f,
                                    float pan = 0.0f, float gain = 1.0f);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

protected:
    SimpleAudioEngine() = default;
    virtual ~SimpleAudioEngine();
};

}  // namespace SimpleSound
