#pragma once

// One long sound (music, ambience) played by the platform's long-sound player rather than from an
// OpenAL buffer: the file is streamed, not decoded whole. The audio manager keeps two of these
// channels; channel 0 carries the background music.

#include <AL/alc.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bolt/audio/ios/sound/CDAudioInterrupt.h"
#include "bolt/audio/ios/sound/CDPropertyModifier.h"
#include "bolt/foundation/Ref.h"
#include "sim/AudioPlayer.h"

namespace bolt {

class CDLongAudioSource;

// What a long source tells its delegate; both are optional.
class CDLongAudioSourceDelegate {
public:
    virtual ~CDLongAudioSourceDelegate() = default;
    // Every loop asked for has played (on the main thread).
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) {}
    // A new file was loaded.
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource* audioSource) {}
};

class CDLongAudioSource : public Ref, public CDAudioInterruptProtocol, public sim::AudioPlayerDelegate {
public:
    CDLongAudioSource() = default;
    ~CDLongAudioSource() override;
    bool init() { return true; }

    // Where the player mixes; the current OpenAL context of the loading thread when none is set.
    void setOutputContext(ALCcontext* context) { _outputContext = context; }

    // Loading the file already loaded brings it back to its start (paused); another file replaces
    // the player. A file that cannot be played leaves the channel without a player: later calls
    // then do nothing.
    void load(const std::string& filePath);
    void play();
    void stop();
    void pause();
    // Restarts playback from the beginning.
    void rewind();
    // Continues a paused source; a stopped one stays stopped.
    void resume();
    bool isPlaying() const;

    float volume() const { return _volume; }
    void setVolume(float volume);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    // Disabling pauses the source and moves it to its start; it stays silent until enabled and
    // played again.
    void setEnabled(bool enabled) override;
    int64_t numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(int64_t loops);
    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }
    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    int state() const { return _state; }
    sim::AudioPlayer* audioSourcePlayer() const { return _player.get(); }
    const std::string& audioSourceFilePath() const { return _filePath; }
    CDLongAudioSourceDelegate* delegate() const { return _delegate; }
    // Not retained.
    void setDelegate(CDLongAudioSourceDelegate* delegate) { _delegate = delegate; }

    // Marks the audio manager keeps while the application is inactive.
    bool systemPaused = false;
    double systemPauseLocation = 0.0;

    // The player's delegate.
    void audioPlayerDidFinishPlaying(sim::AudioPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(sim::AudioPlayer* player) override {}
    void audioPlayerEndInterruption(sim::AudioPlayer* player) override;

private:
    std::unique_ptr<sim::AudioPlayer> _player;
    std::string _filePath;
    int64_t _numberOfLoops = 0;
    float _volume = 1.0f;
    CDLongAudioSourceDelegate* _delegate = nullptr;
    bool _mute = false;
    bool _enabled = true;
    bool _backgroundMusic = false;
    bool _paused = false;
    bool _stopped = false;
    int _state = 0;  // 1 once a file was loaded
    ALCcontext* _outputContext = nullptr;
};

// Volume of a long source; pauses it.
class CDLongAudioSourceFader : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    bool _allowableType(Ref* candidate) const override;

private:
    CDLongAudioSource* source() const { return static_cast<CDLongAudioSource*>(target); }
};

}  // namespace bolt
