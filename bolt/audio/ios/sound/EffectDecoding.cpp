/*
 * Turns a sound file or a block of memory into PCM for an OpenAL buffer. The entry points wrap
 * their input in a byte source and pass it to one of two decoders: one copies raw samples
 * unchanged, the other lets libsndfile convert to 16-bit. Both first look for a cut-short RIFF
 * file, then open a reader on the same source, check channels, rate and size, allocate, read, and
 * compare the amount read with the amount announced. The outputs are written only after that last
 * check, so a refusal leaves them untouched.
 */
#include "bolt/audio/ios/sound/EffectDecoding.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/files/RegularFile.h"

namespace bolt {

namespace {

// These equal OpenAL's AL_FORMAT_* values, and their spacing matters: decodeWave starts from the
// first, adds 2 for stereo and 1 for 16-bit samples. Stereo 16-bit gives 0x1100 + 2 + 1 = 0x1103.
constexpr int32_t kFormatMono8 = 0x1100;
constexpr int32_t kFormatMono16 = 0x1101;
constexpr int32_t kFormatStereo8 = 0x1102;
constexpr int32_t kFormatStereo16 = 0x1103;

// Where the bytes come from: a file or memory. libsndfile reads through it (virtual I/O), and so
// does our own look at a RIFF header, so both paths see exactly the same bytes.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual sf_count_t length() = 0;
    virtual sf_count_t seek(sf_count_t offset, int whence) = 0;
    virtual sf_count_t read(void* out, sf_count_t count) = 0;
    virtual sf_count_t tell() = 0;
};

class FileSource : public ByteSource {
public:
    // A regular file only: a FIFO in a sound's place would hold the loading thread for good.
    explicit FileSource(const std::string& path) : _file(regular_file::openStreamForReading(path)) {
        // The length is found by seeking to the end and back. If the seek fails, _length stays -1
        // and isOpen() answers false, so the decoders never see the source.
        if (_file && std::fseek(_file, 0, SEEK_END) == 0) {
            _length = ftello(_file);
            std::fseek(_file, 0, SEEK_SET);
        }
    }
    ~FileSource() override {
        if (_file) std::fclose(_file);
    }
    bool isOpen() const { return _file && _length >= 0; }
    sf_count_t length() override { return _length; }
    sf_count_t seek(sf_count_t offset, int whence) override {
        if (fseeko(_file, offset, whence) != 0) return -1;
        // fseeko answers only success or failure, while libsndfile's seek callback must return the
        // new offset.
        return ftello(_file);
    }
    sf_count_t read(void* out, sf_count_t count) override {
        // An element size of 1 makes fread's result a byte count, which is what the callback has
        // to answer.
        return count <= 0 ? 0 : sf_count_t(std::fread(out, 1, size_t(count), _file));
    }
    sf_count_t tell() override { return ftello(_file); }

private:
    FILE* _file;
    sf_count_t _length = -1;
};

class MemorySource : public ByteSource {
public:
    MemorySource(const void* bytes, size_t length)
        : _bytes(static_cast<const unsigned char*>(bytes)), _length(sf_count_t(length)) {}
    sf_count_t length() override { return _length; }
    sf_count_t seek(sf_count_t offset, int whence) override {
        sf_count_t base = whence == SEEK_CUR ? _position : whence == SEEK_END ? _length : 0;
        // Compares by subtraction so that a huge offset cannot overflow the sum. With length 100
        // and position 90, moving 20 forward tests 90 > 80 and fails, leaving the position at 90;
        // landing exactly on 100 is allowed.
        if (offset > 0 && base > _length - offset) return -1;
        sf_count_t target = base + offset;
        if (target < 0) return -1;
        _position = target;
        return _position;
    }
    sf_count_t read(void* out, sf_count_t count) override {
        if (count <= 0 || _position >= _length) return 0;
        // A read across the end is shortened to what remains, and later reads answer 0, as at the
        // end of a file.
        sf_count_t n = std::min(count, _length - _position);
        std::memcpy(out, _bytes + _position, size_t(n));
        _position += n;
        return n;
    }
    sf_count_t tell() override { return _position; }

private:
    const unsigned char* _bytes;
    sf_count_t _length;
    sf_count_t _position = 0;
};

// Builds the callback table libsndfile reads through. The user pointer must be a ByteSource*, not
// a pointer to a derived class, since each callback casts it back from void* to exactly that type.
SF_VIRTUAL_IO virtualIo() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* s) { return static_cast<ByteSource*>(s)->length(); };
    io.seek = [](sf_count_t offset, int whence, void* s) {
        return static_cast<ByteSource*>(s)->seek(offset, whence);
    };
    io.read = [](void* out, sf_count_t count, void* s) {
        return static_cast<ByteSource*>(s)->read(out, count);
    };
    // Sources are opened for reading only, so nothing is ever accepted for writing.
    io.write = [](const void*, sf_count_t, void*) { return sf_count_t(0); };
    io.tell = [](void* s) { return static_cast<ByteSource*>(s)->tell(); };
    return io;
}

// An open libsndfile reader over a byte source, closed when it goes.
class SoundReader {
public:
    explicit SoundReader(ByteSource& source) {
        SF_VIRTUAL_IO io = virtualIo();
        // The truncation check leaves the source somewhere inside the header, so it is rewound
        // before libsndfile looks for the file's start. If this or the open fails, file() stays
        // null and callers must test it.
        if (source.seek(0, SEEK_SET) != 0) return;
        _file = sf_open_virtual(&io, SFM_READ, &_info, &source);
    }
    ~SoundReader() {
        if (_file) sf_close(_file);
    }
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    SNDFILE* file() const { return _file; }
    const SF_INFO& info() const { return _info; }

private:
    // Zeroed because libsndfile requires the format field to be 0 when a file is opened for
    // reading.
    SF_INFO _info{};
    SNDFILE* _file = nullptr;
};

// Assembles the value byte by byte, so it works on any host byte order and alignment. Bytes 10 00
// 01 00 (hex) give 0x00010010, or 65552.
uint32_t readLE32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A RIFF/WAVE file whose data chunk claims more bytes than the file holds was cut short (libsndfile
// would quietly read what is there). The placeholder size 0xffffffff of unfinished streams is not
// a claim. Answers the claimed and present sizes through the outputs when it finds a shortfall.
bool isTruncatedRiff(ByteSource& source, int64_t* claimed, int64_t* present) {
    unsigned char header[12];
    if (source.seek(0, SEEK_SET) != 0 || source.read(header, 12) != 12) return false;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return false;
    const sf_count_t length = source.length();
    sf_count_t position = 12;
    // A bounded walk: every step moves forward by at least 8 bytes.
    while (position <= length - 8) {
        unsigned char chunk[8];
        if (source.seek(position, SEEK_SET) != position || source.read(chunk, 8) != 8) return false;
        const uint32_t size = readLE32(chunk + 4);
        // Counts what follows the 8-byte chunk header. In a 1044-byte file with its data chunk at
        // 36, 1044 - 44 = 1000 bytes are present, so a claim of 1200 is a shortfall of 200.
        const sf_count_t available = length - (position + 8);
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (size != 0xffffffffu && sf_count_t(size) > available) {
                *claimed = size;
                *present = available;
                return true;
            }
            // The first data chunk settles the question; later chunks are not examined.
            return false;
        }
        // RIFF pads chunks of odd size to an even boundary, and the last term skips that pad byte.
        // A 16-byte chunk at 12 leads to 36; a 5-byte chunk at 36 leads to 36 + 8 + 5 + 1 = 50.
        // The sum is 64-bit, so a size near 4 GiB cannot wrap it backwards.
        position += 8 + sf_count_t(size) + (size & 1);
    }
    // Running out of chunks without meeting a data chunk is not called truncation; opening the
    // file with libsndfile decides what happens to it.
    return false;
}

bool refuseTruncatedRiff(ByteSource& source, const std::string& name) {
    int64_t claimed = 0, present = 0;
    if (!isTruncatedRiff(source, &claimed, &present)) return false;
    BOLT_LOG_WARN("audio: %s is cut short: its header announces %lld bytes of samples, %lld are there",
                  name.c_str(), (long long)claimed, (long long)present);
    return true;
}

// Answers true for a refusal and sets outBytes only when it answers false. bytesPerFrame must not
// be 0, which the callers ensure by checking the channel count first.
bool refuseOversized(int64_t frames, int64_t bytesPerFrame, const std::string& name, int64_t* outBytes) {
    // Dividing the limit avoids overflow in frames * bytesPerFrame. At 4 bytes per frame, 33554432
    // frames fill the limit of 134217728 bytes exactly and pass; one more is refused. The limit
    // also keeps the later casts to int32_t lossless.
    if (frames < 0 || frames > kCDMaxDecodedBytes / bytesPerFrame) {
        BOLT_LOG_WARN("audio: %s is refused: %lld frames is more than an effect may hold (%lld bytes)",
                      name.c_str(), (long long)frames, (long long)kCDMaxDecodedBytes);
        return true;
    }
    *outBytes = frames * bytesPerFrame;
    return false;
}

// Zeroed memory of at least one byte, so that an empty sound still answers memory.
CDPcmData allocatePcm(int64_t bytes) {
    return CDPcmData(static_cast<unsigned char*>(std::calloc(size_t(std::max<int64_t>(bytes, 1)), 1)));
}

// Tells whether a raw read from this container can yield plain samples. The sample format alone is
// not enough: libsndfile reports a 16-bit FLAC file as PCM_16 too, yet its stored bytes are
// compressed.
bool holdsRawPcm(int major) {
    switch (major) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_W64:
        case SF_FORMAT_RF64:
        case SF_FORMAT_AIFF:
        case SF_FORMAT_CAF:
        case SF_FORMAT_AU:
            return true;
        default:
            return false;
    }
}

CDPcmData decodeWave(ByteSource& source, const std::string& name, int32_t* outSize, int32_t* outFormat,
                     int32_t* outRate) {
    if (refuseTruncatedRiff(source, name)) return nullptr;
    int bytesPerSample = 0;
    bool signed8 = false;
    SoundReader reader(source);
    if (!reader.file()) return nullptr;
    const SF_INFO& info = reader.info();
    // One or two channels are all that the four format constants can express.
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0) return nullptr;
    if (!holdsRawPcm(info.format & SF_FORMAT_TYPEMASK)) return nullptr;
    switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_16:
            bytesPerSample = 2;
            // Samples are copied as they are, so they must already be in our byte order.
            if (sf_command(reader.file(), SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE) return nullptr;
            break;
        case SF_FORMAT_PCM_U8:
            bytesPerSample = 1;
            break;
        case SF_FORMAT_PCM_S8:
            bytesPerSample = 1;
            signed8 = true;
            break;
        default:
            return nullptr;  // 24- and 32-bit, floating point, compressed
    }
    int64_t bytes = 0;
    if (refuseOversized(info.frames, int64_t(bytesPerSample) * info.channels, name, &bytes)) return nullptr;
    const int channels = info.channels;
    const int rate = info.samplerate;
    CDPcmData pcm = allocatePcm(bytes);
    if (!pcm) return nullptr;
    const sf_count_t read = sf_read_raw(reader.file(), pcm.get(), bytes);
    // A short read would leave the zeroed tail of the buffer as silence, so the whole sound is
    // refused instead.
    if (read != bytes) {
        BOLT_LOG_WARN("audio: %s is cut short: %lld bytes of samples announced, %lld read", name.c_str(),
                      (long long)bytes, (long long)std::max<sf_count_t>(read, 0));
        return nullptr;
    }
    // OpenAL's 8-bit formats are unsigned; a signed 8-bit file would otherwise play distorted.
    if (signed8) {
        // Flipping the top bit moves the signed range onto the unsigned one: -128 (0x80) becomes
        // 0, 0 becomes 128 and 127 (0x7f) becomes 255.
        for (int64_t i = 0; i < bytes; ++i) pcm[size_t(i)] ^= 0x80;
    }
    *outSize = int32_t(bytes);
    *outFormat = kFormatMono8 + (channels > 1 ? 2 : 0) + (bytesPerSample == 2 ? 1 : 0);
    *outRate = rate;
    return pcm;
}

// Accepts whatever container and sample format libsndfile can open, since the samples are
// converted rather than copied. The output therefore has 2 bytes per sample whatever the file
// holds, and the size check uses that, not the file's own sample width.
CDPcmData decodeCoded(ByteSource& source, const std::string& name, int32_t* outSize, int32_t* outFormat,
                      int32_t* outRate) {
    if (refuseTruncatedRiff(source, name)) return nullptr;
    SoundReader reader(source);
    if (!reader.file()) return nullptr;
    const SF_INFO& info = reader.info();
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0) return nullptr;
    const int channels = info.channels;
    int64_t bytes = 0;
    if (refuseOversized(info.frames, int64_t(2) * channels, name, &bytes)) return nullptr;
    CDPcmData pcm = allocatePcm(bytes);
    if (!pcm) return nullptr;
    const sf_count_t frames = info.frames;
    // Counted in frames, not single samples: 1000 stereo frames fill 2000 shorts, or 4000 bytes.
    // An empty sound skips the read and still succeeds, with a size of 0.
    const sf_count_t read =
        frames == 0 ? 0 : sf_readf_short(reader.file(), reinterpret_cast<short*>(pcm.get()), frames);
    if (read != frames) {
        BOLT_LOG_WARN("audio: %s is cut short: %lld frames announced, %lld decoded", name.c_str(),
                      (long long)frames, (long long)std::max<sf_count_t>(read, 0));
        return nullptr;
    }
    *outSize = int32_t(bytes);
    *outFormat = channels < 2 ? kFormatMono16 : kFormatStereo16;
    *outRate = info.samplerate;
    return pcm;
}

std::string pathOf(const std::string& fileUrl) {
    static const char kScheme[] = "file://";
    if (fileUrl.compare(0, sizeof kScheme - 1, kScheme) == 0) return fileUrl.substr(sizeof kScheme - 1);
    return fileUrl;
}

std::string lowerExtension(const std::string& path) {
    // Only the part after the last slash is searched, so a dot in a folder name does not count:
    // "/snd.v2/click" has no extension. A name ending in a dot also answers an empty string.
    const size_t slash = path.find_last_of('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = last.find_last_of('.');
    if (dot == std::string::npos) return "";
    std::string ext = last.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

}  // namespace

CDPcmData CDDecodeSoundFile(const std::string& fileUrl, int32_t* outSize, int32_t* outFormat,
                            int32_t* outRate) {
    const std::string ext = lowerExtension(pathOf(fileUrl));
    // The choice is final: a file the wave decoder refuses, such as a 24-bit WAV, is not tried
    // again with the coded one. The original URL is passed on because each function strips the
    // prefix itself.
    if (ext.empty() || ext == "wav") return CDDecodeWaveFile(fileUrl, outSize, outFormat, outRate);
    return CDDecodeCodedFile(fileUrl, outSize, outFormat, outRate);
}

CDPcmData CDDecodeWaveFile(const std::string& fileUrl, int32_t* outSize, int32_t* outFormat,
                           int32_t* outRate) {
    const std::string path = pathOf(fileUrl);
    // The source lives on this stack frame, so it outlives the reader opened over it, and the file
    // is closed on return whatever the result.
    FileSource source(path);
    if (!source.isOpen()) return nullptr;
    return decodeWave(source, path, outSize, outFormat, outRate);
}

CDPcmData CDDecodeCodedFile(const std::string& fileUrl, int32_t* outSize, int32_t* outFormat,
                            int32_t* outRate) {
    const std::string path = pathOf(fileUrl);
    FileSource source(path);
    if (!source.isOpen()) return nullptr;
    return decodeCoded(source, path, outSize, outFormat, outRate);
}

CDPcmData CDDecodeSoundMemory(const void* bytes, size_t length, bool asWave, int32_t* outSize,
                              int32_t* outFormat, int32_t* outRate) {
    // The bytes are borrowed, not copied, so they must stay valid during the call. The result is
    // separate memory and does not depend on them afterwards.
    MemorySource source(bytes, length);
    return asWave ? decodeWave(source, "(memory)", outSize, outFormat, outRate)
                  : decodeCoded(source, "(memory)", outSize, outFormat, outRate);
}

}  // namespace bolt
