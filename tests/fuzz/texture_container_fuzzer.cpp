// Any bytes handed straight to the GPU container parsers, on a GPU that takes every compressed
// format (levels kept, pointing into the copy) and on ones that take none (levels decoded in
// software, with and without non-power-of-two sides), so that every way of bounding a level runs.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "bolt/foundation/image/GpuCapabilities.h"
#include "bolt/foundation/image/Image.h"
#include "tests/fuzz/FuzzSupport.h"

namespace bolt {
namespace texture_container_fuzz {

using Parser = bool (Image::*)(const unsigned char*, ssize_t);

void parseWithEveryParser(const uint8_t* data, size_t size) {
    static const Parser parsers[] = {&Image::initWithPVRData, &Image::initWithETCData,
                                     &Image::initWithS3TCData, &Image::initWithATITCData};
    for (Parser parser : parsers) {
        auto* image = new Image();
        (image->*parser)(data, static_cast<ssize_t>(size));
        image->release();
    }
}

}  // namespace texture_container_fuzz
}  // namespace bolt

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace bolt;
    GpuCapabilities everything;
    everything.supportsNPOT = everything.hasPVRTC = everything.hasETC1 = everything.hasS3TC =
        everything.hasATITC = everything.hasBGRA8888 = true;
    GpuCapabilities npotOnly;
    npotOnly.supportsNPOT = true;
    for (const GpuCapabilities& capabilities : {GpuCapabilities(), everything, npotOnly}) {
        ScopedGpuCapabilities scoped(capabilities);
        texture_container_fuzz::parseWithEveryParser(data, size);
    }
    return 0;
}
