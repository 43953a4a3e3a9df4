#pragma once

#include <cstdint>
#include <string>

typedef struct sf_private_tag SNDFILE;

namespace bolt {
namespace experimental {

// The decode format an audio cache asks for: interleaved signed 16-bit PCM at the file's own
// rate, in native byte order, with the file's channel count.
struct AudioStreamBasicDescription {
    double sampleRate = 0.0;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 0;
};

// One open audio file read as 16-bit PCM (WAV, CAF, Ogg, FLAC, MP3 and whatever else libsndfile
// reads). Not thread-safe: each thread that reads a file opens its own reader.
class AudioFileReader {
public:
    AudioFileReader() = default;
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // 0 on success, else libsndfile's error number (never 0).
    long open(const std::string& path);
    bool isOpen() const { return _file != nullptr; }
    // The decoder's own words for the last failure.
    std::string errorText() const;
    void close();

    double fileSampleRate() const { return _sampleRate; }
    int fileChannels() const { return _channels; }
    // As the file's header gives it; a stream of unknown length reports a negative count.
    int64_t fileLengthFrames() const { return _frames; }

    // Frames actually read into out (which holds at least frames x channels samples); 0 at the
    // end of the file or on a read error.
    int64_t readFrames(int16_t* out, int64_t frames);
    bool seekFrame(int64_t frame);

private:
    SNDFILE* _file = nullptr;
    int _fd = -1;  // the file _file reads, closed after it
    double _sampleRate = 0.0;
    int _channels = 0;
    int64_t _frames = 0;
    long _openError = 0;
};

}  // namespace experimental
}  // namespace bolt
