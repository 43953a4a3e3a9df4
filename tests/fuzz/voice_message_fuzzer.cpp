// Any bytes as a received voice message (AMR) and as a recording (WAV): both conversions must
// refuse what they cannot read without touching memory they do not own.

#include <cstddef>
#include <cstdint>
#include <string>

#include "services/voice/WavAmrConverter.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = bolt::fuzz::scratchFolder();
    const std::string input = bolt::fuzz::writeScratchFile("in", data, size);
    mirbolt::voice::amrToWav(input, folder + "out.wav");
    mirbolt::voice::wavToAmr(input, folder + "out.amr");
    return 0;
}
