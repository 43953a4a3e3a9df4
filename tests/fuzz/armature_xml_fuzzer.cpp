// Feeds arbitrary bytes to the armature XML reader as a whole file and walks every definition it
// made the way the armature runtime will.

#include <cstdint>
#include <cstdio>

#include "tests/fuzz/ArmatureDefinitionWalk.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    studio::armature_fuzz::readAndWalk(studio::ArmatureFileKind::XML, "fuzz/armature.xml", data, size);
    return 0;
}
