// Any bytes as a received voice message (AMR) and as a recording (WAV): both conversions must
// refuse what they cannot read without touching memory they do not own.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "services/voice/WavAmrConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        char pattern[] = "/tmp/voice-fuzz-XXXXXX";
        return std::string(::mkdtemp(pattern) ? pattern : "/tmp") + "/";
    }();
    const std::string input = folder + "in";
    FILE* file = std::fopen(input.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    mirbolt::voice::amrToWav(input, folder + "out.wav");
    mirbolt::voice::wavToAmr(input, folder + "out.amr");
    return 0;
}
