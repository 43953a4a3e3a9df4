/*
 * Wraps one streaming player and keeps volume, mute, loop count and the paused and stopped marks
 * in its own fields, so they outlast the player, which is replaced when another file is loaded.
 * Control calls update the fields and act on the player if there is one. The player reports its
 * end back here, and that goes on to the delegate.
 */
#include "bolt/audio/ios/manager/CDLongAudioSource.h"

#include "bolt/audio/ios/manager/CDAudioManager.h"
#include "bolt/audio/ios/sound/CDSoundEngine.h"

namespace bolt {

// The player points back at this object, so the link is cut before the player itself is destroyed.
CDLongAudioSource::~CDLongAudioSource() {
    if (_player) _player->setDelegate(nullptr);
}

void CDLongAudioSource::load(const std::string& filePath) {
    if (_state == 1 && filePath == _filePath) {
        // Back to the start. Playing music goes on from there; silent music stays silent, so a
        // load never starts what the caller's mode or mute would keep quiet.
        if (_player) _player->setCurrentTime(0.0);
    } else {
        if (_player) _player->setDelegate(nullptr);
        _player.reset();
        _filePath = filePath;
        const std::string fullPath = CDUtilities::fullPathFromRelativePath(filePath);
        ALCcontext* output = _outputContext ? _outputContext : alcGetCurrentContext();
        std::string error;
        _player = sim::AudioPlayer::open(fullPath, output, &error);
        if (_player) {
            _player->prepareToPlay();
            _player->setDelegate(this);
            // On a first load _state is still 0 here, so a volume the delegate sets now is only
            // stored; the lines below hand it to the player.
            if (_delegate) _delegate->cdAudioSourceFileDidChange(this);
        }
    }
    if (_player) {
        _player->setVolume(_mute ? 0.0f : _volume);
        _player->setNumberOfLoops(_numberOfLoops);
    }
    _state = 1;
}

void CDLongAudioSource::play() {
    if (!_enabled) return;
    systemPaused = false;
    _paused = false;
    _stopped = false;
    if (_player) _player->play();
}

void CDLongAudioSource::stop() {
    _paused = false;
    _stopped = true;
    if (_player) _player->stop();
}

void CDLongAudioSource::pause() {
    _paused = true;
    if (_player) _player->pause();
}

void CDLongAudioSource::rewind() {
    _paused = false;
    if (_player) {
        _player->setCurrentTime(0.0);
        _player->play();
    }
    _stopped = false;
}

void CDLongAudioSource::resume() {
    if (_stopped) return;
    _paused = false;
    if (_player) _player->play();
}

bool CDLongAudioSource::isPlaying() const {
    return _state == 1 && _player && _player->isPlaying();
}

// At volume 0.4 and muted, the player has 0; setting 0.7 then changes the field alone, and
// unmuting sends 0.7 to the player.
void CDLongAudioSource::setVolume(float volume) {
    _volume = volume;
    if (_state == 1 && !_mute && _player) _player->setVolume(volume);
}

void CDLongAudioSource::setMute(bool mute) {
    if (mute == _mute) return;
    if (_player) _player->setVolume(mute ? 0.0f : _volume);
    _mute = mute;
}

void CDLongAudioSource::setEnabled(bool enabled) {
    _enabled = enabled;
    if (!enabled) {
        // Silent until enabled and played again: a disabled source must not start by itself.
        pause();
        if (_player) _player->setCurrentTime(0.0);
    }
}

void CDLongAudioSource::setNumberOfLoops(int64_t loops) {
    if (_player) _player->setNumberOfLoops(loops);
    _numberOfLoops = loops;
}

void CDLongAudioSource::audioPlayerDidFinishPlaying(sim::AudioPlayer*, bool) {
    if (_delegate) _delegate->cdAudioSourceDidFinishPlaying(this);
}

void CDLongAudioSource::audioPlayerEndInterruption(sim::AudioPlayer*) {
    CDAudioManager* manager = CDAudioManager::existingManager();
    // Background music asks the manager, if one exists, before it starts again; other sources
    // start without asking.
    if (_backgroundMusic && manager && !manager->willPlayBackgroundMusic()) return;
    if (_player) _player->play();
}

// source() casts without a check, so a target has to pass this test first.
bool CDLongAudioSourceFader::_allowableType(Ref* candidate) const {
    return dynamic_cast<CDLongAudioSource*>(candidate) != nullptr;
}
void CDLongAudioSourceFader::_setTargetProperty(float value) {
    source()->setVolume(value);
}
// The stored volume, not the player's: a muted source still reports the level it will return to.
float CDLongAudioSourceFader::_getTargetProperty() {
    return source()->volume();
}
// Pausing leaves _stopped as it was, so resume() can continue the source after a fade; after
// stop() it would refuse.
void CDLongAudioSourceFader::_stopTarget() {
    source()->pause();
}

}  // namespace bolt
