#include "bolt/audio/ios/engine/AudioFileReader.h"

#include <sndfile.h>
#include <unistd.h>

#include "bolt/foundation/files/RegularFile.h"

namespace bolt {
namespace experimental {

AudioFileReader::~AudioFileReader() {
    close();
}

long AudioFileReader::open(const std::string& path) {
    close();
    // A regular file only: a FIFO in a sound's place would hold the reading thread for good.
    const int fd = regular_file::openForReading(path);
    if (fd < 0) {
        _openError = SF_ERR_SYSTEM;
        return _openError;
    }
    SF_INFO info{};
    _file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (!_file) {
        ::close(fd);
        _openError = sf_error(nullptr);
        return _openError != 0 ? _openError : -1;
    }
    _fd = fd;
    _openError = 0;
    _sampleRate = info.samplerate;
    _channels = info.channels;
    _frames = info.frames;
    // Float files decode to the full 16-bit range rather than clipping.
    sf_command(_file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    return 0;
}

std::string AudioFileReader::errorText() const {
    if (_file) return sf_strerror(_file);
    return _openError != 0 ? sf_error_number(static_cast<int>(_openError)) : "";
}

void AudioFileReader::close() {
    if (_file) sf_close(_file);
    _file = nullptr;
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
}

int64_t AudioFileReader::readFrames(int16_t* out, int64_t frames) {
    if (!_file || frames <= 0) return 0;
    sf_count_t got = sf_readf_short(_file, out, frames);
    return got > 0 ? got : 0;
}

bool AudioFileReader::seekFrame(int64_t frame) {
    if (!_file) return false;
    return sf_seek(_file, frame, SEEK_SET) >= 0;
}

}  // namespace experimental
}  // namespace bolt
