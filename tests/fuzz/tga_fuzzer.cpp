// Decodes arbitrary bytes as a TGA image.

#include <cstdint>

#include "bolt/foundation/image/TGAReader.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bolt::TGAImageRecord* record = bolt::tgaLoadFromBuffer(data, static_cast<long>(size));
    if (record && record->status == bolt::TGA_OK) {
        // The pixel buffer must really hold what the header promises: its last byte must be ours.
        const size_t bytes = static_cast<size_t>(record->width) * record->height * (record->pixelDepth / 8);
        volatile unsigned char sink = 0;
        if (bytes > 0)
            sink = static_cast<unsigned char>(sink + record->imageData[0] + record->imageData[bytes - 1]);
    }
    bolt::tgaFree(record);
    return 0;
}
