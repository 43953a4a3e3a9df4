#include "services/voice/WavAmrConverter.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "ServiceFiles.h"

namespace mirbolt {
namespace voice {

namespace converter_detail {

constexpr int kFrameSamples = 160;                       // 20 ms at 8 kHz
constexpr size_t kMaxPcmBytes = 600u * 8000u * 2u;       // ten minutes
constexpr size_t kMaxAmrBytes = 600u * 50u * 32u + 6u;   // ten minutes of the largest frames
// Ten minutes of decoded sound, whatever the frames' sizes: a "no data" frame is a single byte, so
// the byte bound alone lets a small file decode to hours.
constexpr size_t kMaxFrames = 600u * 50u;
constexpr char kAmrMagic[] = "#!AMR\n";
constexpr int kMr122 = 7;
// Frame bytes after the table-of-contents byte, by frame type (RFC 4867); -1: not a frame type.
constexpr int kFrameBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, -1, -1, -1, -1, -1, -1, 0};

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

uint32_t le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    return v;
}

void putLE(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// Writes the whole file under a scratch name beside it, then moves it into place.
bool writeReplacing(const std::string& path, const std::string& bytes, std::string* error) {
    const std::string scratch = path + ".partial";
    {
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::remove(scratch.c_str());
            return fail(error, "cannot write " + path);
        }
    }
    if (std::rename(scratch.c_str(), path.c_str()) != 0) {
        std::remove(scratch.c_str());
        return fail(error, "cannot write " + path);
    }
    return true;
}

// The samples of a 16-bit mono 8 kHz PCM WAV, walking its chunks.
bool readPcm(const std::string& file, std::vector<int16_t>& samples, std::string* error) {
    if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0 || file.compare(8, 4, "WAVE") != 0)
        return fail(error, "not a WAV file");
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= file.size()) {
        const std::string id = file.substr(at, 4);
        const size_t size = le(file, at + 4, 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || size > file.size() - body) return fail(error, "a damaged format chunk");
            if (le(file, body, 2) != 1 || le(file, body + 2, 2) != 1 || le(file, body + 4, 4) != 8000 ||
                le(file, body + 14, 2) != 16) {
                return fail(error, "not 16-bit mono 8 kHz PCM");
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) return fail(error, "a data chunk before the format");
            // A recording cut short may claim more than it holds: take what is there.
            const size_t bytes = std::min(size, file.size() - body) & ~static_cast<size_t>(1);
            samples.resize(bytes / 2);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<int16_t>(le(file, body + 2 * i, 2));
            return true;
        }
        if (size > file.size() - body) break;
        at = body + size + (size & 1);
    }
    return fail(error, "no sound data in the WAV file");
}

}  // namespace converter_detail

bool wavToAmr(const std::string& wavPath, const std::string& amrPath, std::string* error) {
    namespace d = converter_detail;
    std::string file;
    if (!readWholeFile(wavPath, file, d::kMaxPcmBytes + 4096)) return d::fail(error, "cannot read " + wavPath);
    std::vector<int16_t> samples;
    if (!d::readPcm(file, samples, error)) return false;
    if (samples.empty()) return d::fail(error, "the recording is empty");

    void* encoder = Encoder_Interface_init(0);
    if (!encoder) return d::fail(error, "no AMR encoder");
    std::string out(d::kAmrMagic, 6);
    short frame[d::kFrameSamples];
    unsigned char encoded[64];
    bool ok = true;
    for (size_t first = 0; first < samples.size() && ok; first += d::kFrameSamples) {
        for (size_t i = 0; i < static_cast<size_t>(d::kFrameSamples); ++i)
            frame[i] = first + i < samples.size() ? samples[first + i] : 0;
        const int n = Encoder_Interface_Encode(encoder, static_cast<Mode>(d::kMr122), frame, encoded, 0);
        ok = n == 1 + d::kFrameBytes[d::kMr122];
        if (ok) out.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(n));
    }
    Encoder_Interface_exit(encoder);
    if (!ok) return d::fail(error, "the AMR encoder failed");
    return d::writeReplacing(amrPath, out, error);
}

bool amrToWav(const std::string& amrPath, const std::string& wavPath, long* samples, std::string* error) {
    namespace d = converter_detail;
    std::string file;
    if (!readWholeFile(amrPath, file, d::kMaxAmrBytes)) return d::fail(error, "cannot read " + amrPath);
    if (file.compare(0, 6, std::string(d::kAmrMagic, 6)) != 0) return d::fail(error, "not an AMR file");

    // Every frame is checked and counted before anything is decoded.
    size_t frames = 0;
    for (size_t at = 6; at < file.size(); ++frames) {
        const int bytes = d::kFrameBytes[(static_cast<uint8_t>(file[at]) >> 3) & 0x0f];
        if (bytes < 0 || file.size() - at < static_cast<size_t>(1 + bytes))
            return d::fail(error, "a damaged or truncated AMR frame");
        if (frames == d::kMaxFrames) return d::fail(error, "the message decodes to more than ten minutes of sound");
        at += static_cast<size_t>(1 + bytes);
    }

    void* decoder = Decoder_Interface_init();
    if (!decoder) return d::fail(error, "no AMR decoder");
    std::string pcm;
    pcm.reserve(frames * d::kFrameSamples * 2);
    short frame[d::kFrameSamples];
    for (size_t at = 6; at < file.size();) {
        const int bytes = d::kFrameBytes[(static_cast<uint8_t>(file[at]) >> 3) & 0x0f];
        // The decoder reads a whole frame of the largest kind: give it a padded copy.
        unsigned char in[32] = {};
        file.copy(reinterpret_cast<char*>(in), static_cast<size_t>(1 + bytes), at);
        Decoder_Interface_Decode(decoder, in, frame, 0);
        for (const short s : frame) d::putLE(pcm, static_cast<uint16_t>(s), 2);
        at += static_cast<size_t>(1 + bytes);
    }
    Decoder_Interface_exit(decoder);

    // The header this client has always written: a 20-byte format chunk (16 bytes of format, then
    // two zero words), the RIFF size being the data size + 40.
    std::string out = "RIFF";
    d::putLE(out, static_cast<uint32_t>(pcm.size() + 40), 4);
    out += "WAVEfmt ";
    d::putLE(out, 20, 4);
    d::putLE(out, 1, 2);
    d::putLE(out, 1, 2);
    d::putLE(out, 8000, 4);
    d::putLE(out, 16000, 4);
    d::putLE(out, 2, 2);
    d::putLE(out, 16, 2);
    d::putLE(out, 0, 4);
    out += "data";
    d::putLE(out, static_cast<uint32_t>(pcm.size()), 4);
    out += pcm;
    if (!d::writeReplacing(wavPath, out, error)) return false;
    if (samples) *samples = static_cast<long>(pcm.size() / 2);
    return true;
}

}  // namespace voice
}  // namespace mirbolt
