#pragma once

// The native class through which the game's scripts record voice messages and play received ones
// (LuaObjcBridge "callStaticMethod"). AudioRecordManager forwards every call to one AudioRecord,
// made by initAudioManager; before that the calls do nothing and answer 0.
//
// A recording goes to <voicePath><playerId>.wav (8 kHz mono 16-bit, from the microphone) and,
// when it stops, is converted to the message <voicePath><playerId>.amr. A message is played from
// its decoded sibling "<name without .amr>.wav", which getVoiceDuration: writes. When a playback
// ends by itself the script global "onPlayVoiceCallback" is called.
//
// Scripts learn of failures: startRecord, stopRecord and playVoice: answer 1 when they did their
// work and 0 otherwise (no recorder, a failed conversion, nothing to play); a playback that
// could not start leaves the state idle and the next message playable. Voice files stay inside
// the writable folder (a relative voicePath or voiceFile is taken inside it), and the player id
// is one plain file name. Main thread only.

#include <AL/alc.h>

#include <memory>
#include <string>

#include "sim/AudioPlayer.h"
#include "sim/Microphone.h"

class AudioRecord : public sim::AudioPlayerDelegate {
public:
    AudioRecord() = default;
    ~AudioRecord() override;

    void initAudioRecord();
    void setRecordConfig(const std::string& voicePath);
    void setPlayEndCallback(int handler) { playendCallback = handler; }
    int startRecord(const std::string& playerId, const std::string& voicePath);
    int stopRecord();
    int playVoice(const std::string& voiceFile);
    void stopPlayVoice();
    int getMediaPlayerSate() const { return isPlaying; }
    int getVoiceDuration(const std::string& voiceFile);

    void audioPlayerDidFinishPlaying(sim::AudioPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(sim::AudioPlayer*) override {}
    void audioPlayerEndInterruption(sim::AudioPlayer*) override {}

    int playendCallback = 0;
    int isRecording = 0;
    int isPlaying = 0;

private:
    std::string _extenalPath;
    std::string _playerId;
    std::string _recordFileName;
    std::unique_ptr<sim::AudioRecorder> _recorder;
    std::unique_ptr<sim::AudioPlayer> _player;
};

class AudioRecordManager {
public:
    static constexpr const char* kClassName = "AudioRecordManager";

    static void registerNativeClass();
    // Drops the AudioRecord, ending its recording or playback (tests, and the client's end).
    static void resetState();
    // The OpenAL context playback goes into; null (the default) takes the current one, else the
    // simulator's shared output.
    static void setOutputContext(ALCcontext* context);
    static ALCcontext* outputContext();

    // The AudioRecord, null before initAudioManager.
    static AudioRecord* audioRecord();
    static void initAudioManager();
};
