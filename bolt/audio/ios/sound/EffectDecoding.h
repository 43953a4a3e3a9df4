#pragma once

// Whole-file decoding of short sounds (effects) into PCM that an OpenAL buffer takes as it is.
// Every function reads the whole file on the caller's thread and answers newly allocated memory
// (null on failure, the outputs then left unchanged). Decoding goes through libsndfile, so WAV,
// CAF, AIFF, Ogg Vorbis, FLAC and MP3 files are understood.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace bolt {

struct CDPcmFree {
    void operator()(void* memory) const { std::free(memory); }
};
// PCM memory from the decoders; freed with free(), so it may be handed to C code as it is.
using CDPcmData = std::unique_ptr<unsigned char[], CDPcmFree>;

// Files whose PCM would exceed this many bytes are refused (with a log line) before anything is
// allocated: an effect is held in memory whole, and OpenAL takes buffer sizes as 32-bit ints.
constexpr int64_t kCDMaxDecodedBytes = int64_t(128) << 20;

// By the path's extension: "wav" in any letter case, or no extension at all, goes to
// CDDecodeWaveFile; anything else to CDDecodeCodedFile. A "file://" prefix is accepted.
CDPcmData CDDecodeSoundFile(const std::string& fileUrl, int32_t* outSize, int32_t* outFormat,
                            int32_t* outRate);

// Copies the samples of an uncompressed little-endian file of 8- or 16-bit PCM with one or two
// channels as they are (8-bit samples unsigned, as OpenAL wants them). Anything else is refused,
// and so is a file shorter than its header says (with a log line).
CDPcmData CDDecodeWaveFile(const std::string& fileUrl, int32_t* outSize, int32_t* outFormat,
                           int32_t* outRate);

// Decodes any readable file with one or two channels into interleaved signed 16-bit PCM in
// native byte order at the file's own rate. A file that yields fewer frames than its header
// announces is refused with a log line.
CDPcmData CDDecodeCodedFile(const std::string& fileUrl, int32_t* outSize, int32_t* outFormat,
                            int32_t* outRate);

// Decodes from memory (the fuzzer's entry; the wave or coded path chosen by the flag).
CDPcmData CDDecodeSoundMemory(const void* bytes, size_t length, bool asWave, int32_t* outSize,
                              int32_t* outFormat, int32_t* outRate);

}  // namespace bolt
