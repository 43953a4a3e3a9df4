// Bitmap-font descriptions arrive with hot updates: any bytes read as the text form must parse or be
// refused without reading outside them, and what a parse keeps must hold together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "bolt/text-and-drawing/BMFontConfiguration.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

bolt::BMFontConfiguration* configuration = nullptr;

void check(const bolt::BMFontConfiguration& parsed,
           const bolt::BMFontConfiguration::CharacterSet& characters) {
    if (parsed.getCharacterCount() != characters.size()) std::abort();
    for (uint32_t id : characters) {
        if (!parsed.findFontDefinition(id)) std::abort();
    }
    if (parsed.getPageFileName().size() > bolt::BMFontConfiguration::kMaxPageNameLength) std::abort();
    // A page name that climbs out of the font's folder is never kept.
    if (!parsed.getPageFileName().empty() && !bolt::isNameInsideFileTree(parsed.getPageFileName()))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    configuration = bolt::BMFontConfiguration::createEmpty();
    configuration->retain();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto characters = configuration->readTextDescription(data, size, error);
    if (characters) {
        check(*configuration, *characters);
    } else if (error.empty()) {
        std::abort();  // a refusal always says why
    }
    return 0;
}
