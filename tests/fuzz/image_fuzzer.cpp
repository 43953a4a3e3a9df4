// Any bytes handed to the image decoder as a whole file: unwrapping, format detection and every
// decoder behind it must refuse what they cannot read without touching memory they do not own.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "bolt/foundation/image/Image.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* image = new bolt::Image();
    image->initWithImageData(data, static_cast<ssize_t>(size));
    image->release();
    return 0;
}
