// Decodes arbitrary bytes as an effect file, through the wave reader and the coded-file decoder.

#include <cstdint>

#include "bolt/audio/ios/sound/EffectDecoding.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/VorbisHeaderSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool asWave : {true, false}) {
        int32_t bytes = -1, format = -1, rate = -1;
        bolt::CDPcmData pcm = bolt::CDDecodeSoundMemory(data, size, asWave, &bytes, &format, &rate);
        if (!pcm) {
            // A refusal leaves the outputs alone.
            if (bytes != -1 || format != -1 || rate != -1) __builtin_trap();
            continue;
        }
        if (bytes < 0 || bytes > bolt::kCDMaxDecodedBytes || format < 0x1100 || format > 0x1103 || rate <= 0)
            __builtin_trap();
        // The memory must really hold what the outputs promise: its last byte must be ours.
        volatile unsigned char sink = 0;
        if (bytes > 0) sink = static_cast<unsigned char>(sink + pcm[0] + pcm[size_t(bytes) - 1]);
    }
    bolt::fuzz::clearLeftOverVorbisHeaders();
    return 0;
}
