#pragma once

// Long-lived control of one OpenAL source of the sound engine: the engine locks the source for it
// when it is made (CDSoundEngine::soundSourceForSound) and unlocks it when it goes, so the
// engine's rotation of plays never takes it meanwhile. Main thread.

#include <AL/al.h>

#include "bolt/audio/ios/sound/CDAudioInterrupt.h"
#include "bolt/foundation/Ref.h"

namespace bolt {

class CDSoundEngine;

class CDSoundSource : public Ref, public CDAudioInterruptProtocol {
public:
    CDSoundSource();
    // Unlocks the engine's source.
    ~CDSoundSource() override;

    bool init(ALuint sourceId, int sourceIndex, CDSoundEngine* soundEngine);

    // Each call keeps OpenAL's error in lastError().
    void setPitch(float pitch);
    float pitch();
    // While muted the gain is kept and applied when unmuted.
    void setGain(float gain);
    float gain();
    // The source's x position: -1 left, 1 right.
    void setPan(float pan);
    float pan();
    void setLooping(bool looping);
    bool looping();
    bool isPlaying();

    // play is refused while disabled.
    bool play();
    bool pause();
    bool stop();
    bool rewind();

    // Attaches the engine's buffer of that sound id.
    void setSoundId(int soundId);
    int soundId() const { return _soundId; }
    float durationInSeconds();

    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    // Disabling stops the source.
    void setEnabled(bool enabled) override;

    int lastError() const { return _lastError; }
    ALuint sourceId() const { return _sourceId; }
    int sourceIndex() const { return _sourceIndex; }

private:
    friend class CDSoundEngine;

    // The engine went first: the source is gone with it and every call fails quietly.
    void _engineGone() { _engine = nullptr; }
    void keepError();

    int _lastError = AL_NO_ERROR;
    ALuint _sourceId = 0;
    int _sourceIndex = -1;
    CDSoundEngine* _engine = nullptr;  // not retained; it tells us when it goes
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool enabled_ = true;
    bool mute_ = false;
};

}  // namespace bolt
