// Feeds arbitrary bytes to every inflate entry point: the BTZ container (both forms), and zlib or
// gzip streams with a tiny hint (so the buffer grows) and with the default one.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bolt/foundation/ZipUtils.h"
#include "tests/fuzz/FuzzSupport.h"

namespace bolt {
namespace inflate_fuzz {

// Reads every byte handed back, so that a length beyond what was written shows up.
unsigned touch(const unsigned char* bytes, ssize_t length) {
    unsigned sum = 0;
    for (ssize_t i = 0; i < length; ++i) sum += bytes[i];
    return sum;
}

}  // namespace inflate_fuzz
}  // namespace bolt

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using bolt::ZipUtils;
    volatile unsigned sink = 0;

    // The BTZ reader deciphers in place, so it gets a copy.
    std::vector<unsigned char> copy(data, data + size);
    unsigned char* out = nullptr;
    int btzLength = ZipUtils::inflateBTZBuffer(copy.data(), static_cast<ssize_t>(copy.size()), &out);
    if (btzLength > 0) sink = sink + bolt::inflate_fuzz::touch(out, btzLength);
    std::free(out);

    for (ssize_t hint : {ssize_t(16), ZipUtils::kDefaultInflateHint}) {
        out = nullptr;
        ssize_t length = ZipUtils::inflateMemoryWithHint(data, static_cast<ssize_t>(size), &out, hint);
        if (length > 0) sink = sink + bolt::inflate_fuzz::touch(out, length);
        std::free(out);
    }
    return 0;
}
