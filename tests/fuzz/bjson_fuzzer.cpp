// Feeds arbitrary bytes to the binary-JSON reader and, when it accepts them, walks the whole tree
// through the accessors the layout readers use, reading every key and value text to its end.

#include <cstdint>
#include <cstring>
#include <vector>

#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "tests/fuzz/FuzzSupport.h"

namespace studio {
namespace bjson_fuzz {

size_t walk(BJsonLoader& loader, stExpBJsonNode* node) {
    size_t sum = std::strlen(node->getKeyName(&loader)) + std::strlen(node->getValueText(&loader)) +
                 static_cast<size_t>(node->getValueType(&loader));
    stExpBJsonNode* children = node->getChildren(&loader);
    for (int i = 0; i < node->getChildCount(); ++i) sum += walk(loader, &children[i]);
    return sum;
}

}  // namespace bjson_fuzz
}  // namespace studio

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader blanks "null" texts in place, so it gets a copy; an exact-size heap copy also lets
    // the sanitizer see a read one byte past the image.
    std::vector<char> image(data, data + size);
    studio::BJsonLoader loader;
    if (!loader.loadBinaryData(image.data(), image.size())) return 0;
    volatile size_t sink = studio::bjson_fuzz::walk(loader, loader.getRootNode());
    // Twice: the second walk reads the texts the first one may have blanked.
    sink = sink + studio::bjson_fuzz::walk(loader, loader.getRootNode());
    (void)sink;
    return 0;
}
