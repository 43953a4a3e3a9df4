/*
 * Drives one OpenAL source by forwarding property changes, queries and transport calls to it.
 * Methods that touch the source follow one pattern: give up when the engine pointer is null, make
 * the engine's context current through a scope object, issue the call, then store OpenAL's error
 * before the scope ends. init has to come first, as it supplies the engine pointer and registers
 * the object with the engine. Once the engine clears that pointer, calls no longer reach OpenAL.
 */
#include "bolt/audio/ios/sound/CDSoundSource.h"

#include <AL/alc.h>

#include "bolt/audio/ios/sound/CDNotifications.h"
#include "bolt/audio/ios/sound/CDSoundEngine.h"

namespace bolt {

CDSoundSource::CDSoundSource() = default;

CDSoundSource::~CDSoundSource() {
    // The pointer is null when init never got an engine or the engine went first, so a dead engine
    // is not called here.
    if (_engine) _engine->_soundSourcePreRelease(this);
}

bool CDSoundSource::init(ALuint sourceId, int sourceIndex, CDSoundEngine* soundEngine) {
    _sourceId = sourceId;
    _sourceIndex = sourceIndex;
    _engine = soundEngine;
    enabled_ = true;
    mute_ = false;
    if (!_engine) return false;
    // Registering lets the engine find this object and clear its pointer when the engine is
    // destroyed first.
    _engine->_liveSoundSources.insert(this);
    CDContextScope scope(_engine->openALContext());
    alGetSourcef(_sourceId, AL_GAIN, &_preMuteGain);
    keepError();
    return true;
}

void CDSoundSource::keepError() {
    // alGetError also clears the error it returns, so this must run once per operation and inside
    // the context scope, because the error belongs to the current context.
    _lastError = alGetError();
}

void CDSoundSource::setPitch(float pitch) {
    if (!_engine) return;
    CDContextScope scope(_engine->openALContext());
    alSourcef(_sourceId, AL_PITCH, pitch);
    keepError();
}

float CDSoundSource::pitch() {
    if (!_engine) return 0.0f;
    CDContextScope scope(_engine->openALContext());
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_PITCH, &value);
    keepError();
    return value;
}

void CDSoundSource::setGain(float gain) {
    if (mute_) {
        // Writing to OpenAL here would make a muted source audible; setMute(false) applies the
        // stored value later.
        _preMuteGain = gain;
        return;
    }
    if (!_engine) return;
    CDContextScope scope(_engine->openALContext());
    alSourcef(_sourceId, AL_GAIN, gain);
    keepError();
}

float CDSoundSource::gain() {
    if (mute_) return _preMuteGain;
    if (!_engine) return 0.0f;
    CDContextScope scope(_engine->openALContext());
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_GAIN, &value);
    keepError();
    return value;
}

void CDSoundSource::setPan(float pan) {
    if (!_engine) return;
    CDContextScope scope(_engine->openALContext());
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    keepError();
}

float CDSoundSource::pan() {
    if (!_engine) return 0.0f;
    CDContextScope scope(_engine->openALContext());
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    keepError();
    return x;
}

void CDSoundSource::setLooping(bool looping) {
    if (!_engine) return;
    CDContextScope scope(_engine->openALContext());
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    keepError();
}

bool CDSoundSource::looping() {
    if (!_engine) return false;
    CDContextScope scope(_engine->openALContext());
    ALint value = 0;
    alGetSourcei(_sourceId, AL_LOOPING, &value);
    keepError();
    return value != 0;
}

bool CDSoundSource::isPlaying() {
    if (!_engine) return false;
    CDContextScope scope(_engine->openALContext());
    // Starting from AL_STOPPED makes a failed query answer false. A paused source answers false as
    // well.
    ALint state = AL_STOPPED;
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    keepError();
    return state == AL_PLAYING;
}

bool CDSoundSource::play() {
    if (!enabled_ || !_engine) return false;
    CDContextScope scope(_engine->openALContext());
    alSourcePlay(_sourceId);
    keepError();
    if (_lastError != AL_NO_ERROR) {
        // The scope sets no context when none is current, so a failed play can end here with none;
        // listeners are told only in that case, not for other OpenAL errors.
        if (!alcGetCurrentContext()) CDNotificationCenter::postNotification(kCDN_BadAlContext);
        return false;
    }
    return true;
}

bool CDSoundSource::pause() {
    if (!_engine) return false;
    CDContextScope scope(_engine->openALContext());
    alSourcePause(_sourceId);
    keepError();
    return _lastError == AL_NO_ERROR;
}

bool CDSoundSource::stop() {
    if (!_engine) return false;
    CDContextScope scope(_engine->openALContext());
    alSourceStop(_sourceId);
    keepError();
    return _lastError == AL_NO_ERROR;
}

bool CDSoundSource::rewind() {
    if (!_engine) return false;
    CDContextScope scope(_engine->openALContext());
    alSourceRewind(_sourceId);
    keepError();
    return _lastError == AL_NO_ERROR;
}

void CDSoundSource::setSoundId(int soundId) {
    if (_engine) _engine->_soundSourceAttachToBuffer(this, soundId);
}

float CDSoundSource::durationInSeconds() {
    return _engine ? _engine->bufferDurationInSeconds(_soundId) : -1.0f;
}

void CDSoundSource::setMute(bool mute) {
    if (mute == mute_) return;
    if (mute) {
        // Read before mute_ is set, because gain() answers the stored value once muted. For
        // example, a source at 0.7 stores 0.7 and then goes to 0.
        _preMuteGain = gain();
        if (_engine) {
            CDContextScope scope(_engine->openALContext());
            alSourcef(_sourceId, AL_GAIN, 0.0f);
            keepError();
        }
        mute_ = true;
    } else {
        // Cleared first, otherwise setGain would only store the value again and the source would
        // stay silent.
        mute_ = false;
        setGain(_preMuteGain);
    }
}

void CDSoundSource::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Enabling again does not restart the sound; a new play() is needed.
    if (!enabled) stop();
}

}  // namespace bolt
