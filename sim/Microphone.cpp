/*
 * Writes the samples it is fed into WAV files, with a process-wide list of the recorders now
 * running. A recording starts with a header that claims no data. deliver() then has each listed
 * recorder append the samples behind it, and stop() rewrites the header with the final byte count,
 * so until then the file's data size reads zero. The list holds plain pointers, so a recorder must
 * leave it before it dies; the destructor sees to that through stop().
 */
#include "sim/Microphone.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace sim {

namespace microphone_detail {
struct State {
    std::vector<AudioRecorder*> recorders;
    bool available = true;
};
State& state() {
    static State s;
    return s;
}

// Lowest byte first, as WAV fields need: 8000 is 0x1F40, so four bytes come out as 40 1F 00 00.
void putLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// pwrite takes its own offset, so the header can be rewritten without moving a file position. It
// may write less than asked, hence the loop; a result of zero counts as failure, or the loop could
// spin forever.
bool writeAt(int fd, off_t offset, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A recording is at most ten minutes at 8 kHz: the file never outgrows what a voice message is.
constexpr uint32_t kMaxDataBytes = 600u * 8000u * 2u;
}  // namespace microphone_detail

using microphone_detail::state;

std::vector<uint8_t> waveHeader(uint32_t dataBytes, int sampleRate, int channels) {
    using microphone_detail::putLE;
    std::vector<uint8_t> h = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out the first eight bytes of the file: 44 - 8 = 36, plus the samples.
    putLE(h, dataBytes + 36, 4);
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLE(h, 16, 4);
    putLE(h, 1, 2);  // linear PCM
    putLE(h, static_cast<uint32_t>(channels), 2);
    putLE(h, static_cast<uint32_t>(sampleRate), 4);
    putLE(h, static_cast<uint32_t>(sampleRate * channels * 2), 4);
    putLE(h, static_cast<uint32_t>(channels * 2), 2);
    putLE(h, 16, 2);
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    putLE(h, dataBytes, 4);
    return h;
}

std::unique_ptr<AudioRecorder> AudioRecorder::create(const std::string& path, const RecorderSettings& settings,
                                                     std::string* error) {
    auto fail = [error](const char* why) {
        if (error) *error = why;
        return nullptr;
    };
    if (!state().available) return fail("no microphone is available");
    // The rate is tested as a range and then negated, so that NaN is refused too.
    if (settings.bitDepth != 16 || settings.channels < 1 || settings.channels > 2 ||
        !(settings.sampleRate >= 8000.0 && settings.sampleRate <= 48000.0)) {
        return fail("the recorder takes 16-bit PCM of one or two channels at 8 to 48 kHz");
    }
    if (path.empty()) return fail("no file to record into");
    std::unique_ptr<AudioRecorder> recorder(new AudioRecorder());
    recorder->_path = path;
    recorder->_settings = settings;
    return recorder;
}

AudioRecorder::~AudioRecorder() {
    stop();
    if (_fd >= 0) ::close(_fd);
}

bool AudioRecorder::prepareToRecord() {
    // An open file is kept, since opening it again would truncate it. After stop() the descriptor
    // is -1, so a new recording empties the same path.
    if (_fd >= 0) return true;
    _fd = ::open(_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (_fd < 0) return false;
    _dataBytes = 0;
    const std::vector<uint8_t> header =
        waveHeader(0, static_cast<int>(_settings.sampleRate), _settings.channels);
    return microphone_detail::writeAt(_fd, 0, header.data(), header.size());
}

bool AudioRecorder::record() {
    if (_recording) return true;
    if (!prepareToRecord()) return false;
    _recording = true;
    state().recorders.push_back(this);
    return true;
}

void AudioRecorder::stop() {
    if (!_recording) return;
    _recording = false;
    auto& list = state().recorders;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    const std::vector<uint8_t> header =
        waveHeader(_dataBytes, static_cast<int>(_settings.sampleRate), _settings.channels);
    microphone_detail::writeAt(_fd, 0, header.data(), header.size());
    ::close(_fd);
    _fd = -1;
}

bool AudioRecorder::append(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes;
    bytes.reserve(samples.size() * 2u * static_cast<size_t>(_settings.channels));
    for (const int16_t sample : samples) {
        // The input has one channel; in stereo each sample is written twice, once per side.
        for (int c = 0; c < _settings.channels; ++c) microphone_detail::putLE(bytes, static_cast<uint16_t>(sample), 2);
    }
    // _dataBytes never passes the limit, so the subtraction cannot wrap. A block that does not fit
    // is refused whole, not cut.
    if (bytes.size() > microphone_detail::kMaxDataBytes - _dataBytes) return false;
    if (!microphone_detail::writeAt(_fd, static_cast<off_t>(44 + _dataBytes), bytes.data(), bytes.size()))
        return false;
    // Counted only after a full write, so the next block overwrites whatever a failed one left.
    _dataBytes += static_cast<uint32_t>(bytes.size());
    return true;
}

bool AudioRecorder::deliver(const std::vector<int16_t>& samples) {
    const std::vector<AudioRecorder*> recorders = state().recorders;
    for (AudioRecorder* recorder : recorders) recorder->append(samples);
    return !recorders.empty();
}

bool AudioRecorder::deliverTone(int milliseconds, double frequency) {
    if (milliseconds <= 0 || milliseconds > 600000 || frequency < 0 || frequency > 4000) return false;
    // Eight samples per millisecond: 250 ms gives 2000. The longest tone, 600000 ms, fills
    // 9,600,000 bytes in mono, exactly the data limit.
    const size_t count = static_cast<size_t>(milliseconds) * 8;
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / 8000.0));
    }
    return deliver(samples);
}

void AudioRecorder::setAvailable(bool available) {
    state().available = available;
}

int AudioRecorder::recordingCount() {
    return static_cast<int>(state().recorders.size());
}

void AudioRecorder::reset() {
    // stop() erases from the shared list, so the loop walks a copy.
    const std::vector<AudioRecorder*> recorders = state().recorders;
    for (AudioRecorder* recorder : recorders) recorder->stop();
    state() = microphone_detail::State();
}

}  // namespace sim
