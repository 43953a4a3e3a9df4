// Property lists come from bundles, updates and editors: every input must parse or fail cleanly.
#include <cstddef>
#include <cstdint>

#include "bolt/foundation/Value.h"
#include "bolt/foundation/files/Plist.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    bolt::ValueMap map;
    if (bolt::plist::parseMap(bytes, size, map)) (void)bolt::plist::serializeMap(map);
    bolt::ValueVector vector;
    bolt::plist::parseVector(bytes, size, vector);
    return 0;
}
