#pragma once

// Our stand-in for the device's audio recorder and its microphone. A recorder writes what the
// microphone hears, as 16-bit linear PCM, into a WAV file while it records; the microphone is fed
// by a test or by the client's console (a tone, silence), as the device would fill it. A test can
// also take the recorder away, as on a device without a microphone or with access refused.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

struct RecorderSettings {
    double sampleRate = 8000.0;
    int bitDepth = 16;  // only 16-bit linear PCM is recorded
    int channels = 1;
};

// The 44-byte header of a canonical 16-bit PCM WAV file holding `dataBytes` of samples.
std::vector<uint8_t> waveHeader(uint32_t dataBytes, int sampleRate, int channels);

class AudioRecorder {
public:
    // Null with a reason when the recorder is unavailable or the settings are not 16-bit PCM.
    static std::unique_ptr<AudioRecorder> create(const std::string& path, const RecorderSettings& settings,
                                                 std::string* error);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Creates the file with an empty data chunk; false when it cannot be written.
    bool prepareToRecord();
    bool record();
    // Ends the recording and completes the file's header.
    void stop();
    bool isRecording() const { return _recording; }
    const std::string& path() const { return _path; }

    // The microphone: samples reach every recorder that records. False when none does.
    static bool deliver(const std::vector<int16_t>& samples);
    // A sine tone (or silence, at frequency 0) of `milliseconds`, at the recording rate.
    static bool deliverTone(int milliseconds, double frequency);
    // Injection: false makes create() fail.
    static void setAvailable(bool available);
    static int recordingCount();
    static void reset();

private:
    AudioRecorder() = default;
    bool append(const std::vector<int16_t>& samples);

    std::string _path;
    RecorderSettings _settings;
    int _fd = -1;
    uint32_t _dataBytes = 0;
    bool _recording = false;
};

}  // namespace sim
