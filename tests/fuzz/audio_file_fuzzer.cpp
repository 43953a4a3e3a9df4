// Music and sounds arrive with updates, and the newer audio engine decodes each file whole (up to
// 1 MiB of PCM) or into its first stream chunks. Any bytes read as a sound file must decode or be
// refused, and what a decode keeps must be as large as it says.

#include <AL/al.h>
#include <AL/alc.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bolt/audio/ios/engine/AudioCache.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/VorbisHeaderSupport.h"

namespace {

// Reads the first and last sample of a block the cache says it holds.
int touch(const int16_t* samples, int32_t bytes) {
    if (bytes <= 0) return 0;
    if (samples == nullptr) std::abort();
    return samples[0] + samples[bytes / 2 - 1];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    // The cache fills OpenAL buffers, which need a context: one on OpenAL's null backend (quietLog
    // chose it), which mixes into nothing and loads no sound library of the machine's.
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    if (context == nullptr || !alcMakeContextCurrent(context)) std::abort();
    return 0;
}

namespace {

void decode(const uint8_t* data, size_t size) {
    using bolt::experimental::AudioCache;
    AudioCache cache;
    cache.fullPath = bolt::fuzz::writeScratchFile("in.sound", data, size);
    cache.readDataTask();
    if (!cache.ready) return;
    if (cache.bytesPerFrame < 2 || cache.bytesPerFrame > 4 || cache.pcmSize <= 0 || cache.sampleRate <= 0)
        std::abort();
    volatile int sink = 0;
    if (cache.streamBufferFrames == 0) {
        if (cache.pcmSize > bolt::experimental::kStreamThreshold) std::abort();
        sink = sink + touch(cache.pcmData, cache.pcmSize);
    } else {
        for (int i = 0; i < bolt::experimental::kStreamChunkCount; ++i) {
            if (cache.streamBufferSizes[i] > static_cast<int32_t>(cache.streamBufferBytes)) std::abort();
            sink = sink + touch(cache.streamBuffers[i], cache.streamBufferSizes[i]);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The cache and its reader are gone once the decode returns: every stream is closed.
    decode(data, size);
    bolt::fuzz::clearLeftOverVorbisHeaders();
    return 0;
}
