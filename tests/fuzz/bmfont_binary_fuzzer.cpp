// Bitmap-font descriptions arrive with hot updates: any bytes read as the binary form (its "BMF"
// header added when the input lacks it) must parse or be refused without reading outside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bolt/text-and-drawing/BMFontConfiguration.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

bolt::BMFontConfiguration* configuration = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    configuration = bolt::BMFontConfiguration::createEmpty();
    configuration->retain();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that any read past the input's end is caught.
    std::vector<uint8_t> bytes;
    if (size < 3 || std::memcmp(data, "BMF", 3) != 0) bytes = {'B', 'M', 'F', 3};
    bytes.insert(bytes.end(), data, data + size);
    std::string error;
    auto characters = configuration->parseDescription(bytes.data(), bytes.size(), error);
    if (characters) {
        if (configuration->getCharacterCount() != characters->size()) std::abort();
        for (uint32_t id : *characters) {
            if (!configuration->findFontDefinition(id)) std::abort();
        }
        if (configuration->getPageFileName().size() > bolt::BMFontConfiguration::kMaxPageNameLength)
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
