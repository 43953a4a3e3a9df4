/*
 * Records voice messages, converts them for sending and plays received ones, all through a single
 * AudioRecord kept in a shared State. The registered class methods look that record up and pass
 * script values to it; initAudioManager has to run first. Recording runs from startRecord to
 * stopRecord, which turns the WAV into an AMR file. For a received message getVoiceDuration must
 * come before playVoice, since it writes the WAV that playVoice opens. Script paths are resolved
 * against the writable folder before any file is touched.
 */
#include "services/voice/AudioRecordManager.h"

#include <cstdio>

#include "ServiceFiles.h"
#include "bolt/foundation/Log.h"
#include "bolt/scripting/lua-bindings/bridge/LuaObjcBridge.h"
#include "services/voice/WavAmrConverter.h"
#include "sim/AudioOutput.h"
#include "sim/AudioSession.h"
#include "sim/NativeClasses.h"

namespace audio_record_detail {

struct State {
    std::unique_ptr<AudioRecord> record;
    // Borrowed, not owned: the context has to outlive its use here, or be replaced through
    // setOutputContext.
    ALCcontext* output = nullptr;
};

State& state() {
    static State s;
    return s;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    // The size test must come first: for "a" and ".amr" the subtraction 1 - 4 would wrap around.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A voice path or file as scripts give it: absolute, or relative to the writable folder (scripts
// need not know where that is).
std::string inWritable(const std::string& path) {
    // Joins the two as they stand, adding no slash, and lets an absolute path through unchecked.
    // Callers therefore pass the result to newFileInside or regularFileInside before using it.
    return !path.empty() && path[0] == '/' ? path : mirbolt::writableFolder() + path;
}

// The decoded sibling of a message: the name without its last four characters, then ".wav". Only
// ".amr" names have one, so a sibling is never the message itself.
std::string wavSibling(const std::string& voiceFile) {
    if (!endsWith(voiceFile, ".amr")) return "";
    return voiceFile.substr(0, voiceFile.size() - 4) + ".wav";
}

// Where a message's decoded sibling goes, from the message's name: inside the writable folder, or
// "" (logged) for a name that is no message name of that folder.
std::string siblingPath(const std::string& voiceFile) {
    const std::string sibling = wavSibling(inWritable(voiceFile));
    const std::string wav = sibling.empty() ? "" : mirbolt::newFileInside(mirbolt::writableFolder(), sibling);
    if (wav.empty())
        BOLT_LOG_WARN("AudioRecord: \"%s\" is not a voice message name of the writable folder", voiceFile.c_str());
    return wav;
}

// The message itself: a regular file of the writable folder, or "" (logged) when there is none.
std::string messagePath(const std::string& voiceFile, const char* caller) {
    const std::string amr = mirbolt::regularFileInside(mirbolt::writableFolder(), inWritable(voiceFile));
    if (amr.empty()) BOLT_LOG_WARN("%s: there is no voice message \"%s\"", caller, voiceFile.c_str());
    return amr;
}

}  // namespace audio_record_detail

using audio_record_detail::state;

AudioRecord::~AudioRecord() {
    // The player is destroyed after this body has run, so it must no longer hold a pointer to this
    // object.
    if (_player) _player->setDelegate(nullptr);
}

void AudioRecord::initAudioRecord() {
    playendCallback = 0;
    isRecording = 0;
    isPlaying = 0;
    _extenalPath.clear();
    _playerId.clear();
    _recordFileName.clear();
    _recorder.reset();
    _player.reset();
}

void AudioRecord::setRecordConfig(const std::string& voicePath) {
    _extenalPath = voicePath;
}

int AudioRecord::startRecord(const std::string& playerId, const std::string& voicePath) {
    BOLT_LOG("start Record--------------call-------------");
    _playerId = playerId;
    _extenalPath = voicePath;
    // The path and id are joined directly, so a folder needs its own slash: "voice/" and "12" give
    // voice/12.wav, but "voice" and "12" give voice12.wav.
    const std::string wav = mirbolt::isPlainFileName(playerId)
                                ? mirbolt::newFileInside(mirbolt::writableFolder(),
                                                         audio_record_detail::inWritable(voicePath) + playerId + ".wav")
                                : std::string();
    if (wav.empty()) {
        BOLT_LOG_WARN("start Record: \"%s\" + \"%s\" is not a file of the writable folder", voicePath.c_str(),
                      playerId.c_str());
        _recordFileName.clear();
        return 0;
    }
    _recordFileName = wav;
    // Removes an earlier recording of the same name, so that a start that fails below does not
    // leave old sound under it.
    std::remove(_recordFileName.c_str());
    stopPlayVoice();

    if (_recorder) _recorder->stop();
    std::string error;
    sim::RecorderSettings settings;
    // These values must stay in step with wavToAmr, which rejects anything but 16-bit mono 8 kHz
    // PCM.
    settings.sampleRate = mirbolt::voice::kRecordSampleRate;
    settings.bitDepth = mirbolt::voice::kRecordBitDepth;
    settings.channels = mirbolt::voice::kRecordChannels;
    _recorder = sim::AudioRecorder::create(_recordFileName, settings, &error);
    if (!_recorder || !_recorder->prepareToRecord()) {
        BOLT_LOG_WARN("start Record: no recorder (%s)", error.empty() ? "cannot prepare" : error.c_str());
        _recorder.reset();
        return 0;
    }
    sim::AudioSession::setCategory("PlayAndRecord");
    sim::AudioSession::setActive(true);
    if (!_recorder->record()) {
        _recorder.reset();
        return 0;
    }
    isRecording = 1;
    BOLT_LOG("start Record---------------------------");
    return 1;
}

int AudioRecord::stopRecord() {
    BOLT_LOG("stop Record--------------call-------------");
    if (!_recorder || !_recorder->isRecording() || isRecording != 1) return 0;
    // The recorder is stopped and released before the conversion reads its file. isRecording is
    // cleared first too, so a failed conversion still leaves the state idle.
    _recorder->stop();
    _recorder.reset();
    isRecording = 0;
    // Drops the four characters of the ".wav" that startRecord appended. The WAV itself stays,
    // under the very name playVoice derives from the message, so one's own recording can be played
    // without decoding it first.
    const std::string amr = _recordFileName.substr(0, _recordFileName.size() - 4) + ".amr";
    std::string error;
    if (mirbolt::voice::wavToAmr(_recordFileName, amr, &error)) {
        BOLT_LOG("wav转amr成功%s", _recordFileName.c_str());
        return 1;
    }
    BOLT_LOG("wav转amr失败%s", _recordFileName.c_str());
    BOLT_LOG_WARN("stop Record: %s", error.c_str());
    return 0;
}

int AudioRecord::playVoice(const std::string& voiceFile) {
    BOLT_LOG("playVoice --------------call");
    const std::string wav = audio_record_detail::siblingPath(voiceFile);
    // Both names must hold: the message has to exist even though only its WAV is opened. A WAV not
    // yet decoded shows up below, when the player cannot be opened.
    if (wav.empty() || audio_record_detail::messagePath(voiceFile, "playVoice").empty()) return 0;
    BOLT_LOG("%s", wav.substr(0, wav.size() - 4).c_str());
    stopPlayVoice();
    sim::AudioSession::setCategory("Ambient");
    sim::AudioSession::setActive(true);

    if (_player) _player->setDelegate(nullptr);
    std::string error;
    _player = sim::AudioPlayer::open(wav, AudioRecordManager::outputContext(), &error);
    if (!_player || !_player->play()) {
        // Nothing plays: the state stays idle and the next message can be played.
        BOLT_LOG_WARN("playVoice: cannot play %s (%s)", wav.c_str(), error.empty() ? "not started" : error.c_str());
        _player.reset();
        return 0;
    }
    isPlaying = 1;
    _player->setDelegate(this);
    return 1;
}

void AudioRecord::stopPlayVoice() {
    if (isPlaying == 1 && _player) _player->stop();
    // Only the state is reset; the player object stays until the next playVoice or initAudioRecord
    // replaces or drops it.
    isPlaying = 0;
}

int AudioRecord::getVoiceDuration(const std::string& voiceFile) {
    const std::string wav = audio_record_detail::siblingPath(voiceFile);
    if (wav.empty()) return 0;
    BOLT_LOG("%s", wav.substr(0, wav.size() - 4).c_str());
    // The old decoded copy goes first, also when the message itself is gone: it must not be played
    // for a message that is no longer there.
    std::remove(wav.c_str());
    const std::string amr = audio_record_detail::messagePath(voiceFile, "getVoiceDuration");
    if (amr.empty()) return 0;
    long samples = 0;
    std::string error;
    if (!mirbolt::voice::amrToWav(amr, wav, &samples, &error)) {
        BOLT_LOG_WARN("getVoiceDuration: %s", error.c_str());
        return 0;
    }
    // Whole seconds, rounded down: 75 frames of 160 samples make 12000 samples, which gives 1. A
    // message shorter than a second gives 0, the same answer as a failure.
    const int seconds = static_cast<int>(samples / 8000);
    BOLT_LOG("bolt fileName:%s getVioceDuration totalTime = %d", voiceFile.c_str(), seconds);
    return seconds;
}

void AudioRecord::audioPlayerDidFinishPlaying(sim::AudioPlayer* player, bool) {
    BOLT_LOG("audioPlayerDidFinishPlaying--------------------");
    // A late notice from a player that has since been replaced must not mark the current one as
    // finished.
    if (player != _player.get()) return;
    // Cleared before the script is called, so that getMediaPlayerSate already answers 0 inside the
    // callback.
    isPlaying = 0;
    _player->setDelegate(nullptr);
    // The script may start another message from here: nothing of this one is touched after.
    if (bolt::LuaStack* stack = LuaObjcBridge::getScriptStack()) stack->callGlobalFunction("onPlayVoiceCallback");
}

AudioRecord* AudioRecordManager::audioRecord() {
    return state().record.get();
}

void AudioRecordManager::initAudioManager() {
    auto record = std::make_unique<AudioRecord>();
    record->initAudioRecord();
    // Replaces any earlier record, whose recorder and player go with it, so pointers from
    // audioRecord() must not be kept across this call.
    state().record = std::move(record);
}

void AudioRecordManager::resetState() {
    state().record.reset();
}

void AudioRecordManager::setOutputContext(ALCcontext* context) {
    state().output = context;
}

ALCcontext* AudioRecordManager::outputContext() {
    // Resolved anew for each playVoice, so a changed context applies from the next message on.
    if (state().output) return state().output;
    ALCcontext* current = alcGetCurrentContext();
    return current ? current : sim::AudioOutput::sharedContext();
}

void AudioRecordManager::registerNativeClass() {
    using sim::NativeValue;
    // The method names are what scripts call, so their spelling must stay as it is; those ending
    // in a colon take a set of named values. Each lambda asks audioRecord() again instead of
    // capturing the pointer, because initAudioManager and resetState destroy the record it would
    // point to.
    auto cls = sim::NativeClasses::registerClass(kClassName);
    cls->addMethod("initAudioManager", [] { initAudioManager(); });
    cls->addMethod("setRecordConfig:", [](const NativeValue& v) {
        if (AudioRecord* r = audioRecord()) r->setRecordConfig(v["voicePath"].stringValue());
    });
    cls->addMethod("setPlayEndCallback:", [](const NativeValue& v) {
        if (AudioRecord* r = audioRecord()) r->setPlayEndCallback(v["callback"].intValue());
    });
    cls->addMethod("startRecord:", [](const NativeValue& v) {
        AudioRecord* r = audioRecord();
        return r ? r->startRecord(v["playerId"].stringValue(), v["voicePath"].stringValue()) : 0;
    });
    cls->addMethod("stopRecord", [] {
        AudioRecord* r = audioRecord();
        return r ? r->stopRecord() : 0;
    });
    cls->addMethod("playVoice:", [](const NativeValue& v) {
        AudioRecord* r = audioRecord();
        return r ? r->playVoice(v["voiceFile"].stringValue()) : 0;
    });
    cls->addMethod("stopPlayVoice", [] {
        if (AudioRecord* r = audioRecord()) r->stopPlayVoice();
    });
    cls->addMethod("getMediaPlayerSate", [] {
        AudioRecord* r = audioRecord();
        return r ? r->getMediaPlayerSate() : 0;
    });
    cls->addMethod("getVoiceDuration:", [](const NativeValue& v) {
        AudioRecord* r = audioRecord();
        return r ? r->getVoiceDuration(v["voiceFile"].stringValue()) : 0;
    });
}
