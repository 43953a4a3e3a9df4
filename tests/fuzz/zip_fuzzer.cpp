// Opens arbitrary bytes as a zip archive held in memory, walks its entries and reads each whole.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bolt/foundation/ZipUtils.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<bolt::ZipFile> zip(bolt::ZipFile::createWithBuffer(data, size));
    if (!zip) return 0;
    volatile unsigned sink = 0;
    for (std::string name = zip->getFirstFilename(); !name.empty(); name = zip->getNextFilename()) {
        ssize_t length = 0;
        unsigned char* bytes = zip->getFileData(name, &length);
        for (ssize_t i = 0; i < length; ++i) sink = sink + bytes[i];
        std::free(bytes);
    }
    // A filter rebuilds the table from the same directory.
    zip->setFilter("a");
    return 0;
}
