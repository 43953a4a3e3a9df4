// Feeds arbitrary bytes to the armature XML reader as a whole file and walks every definition it
// made.

#include <cstddef>
#include <cstdint>

#include "tests/fuzz/ArmatureFuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    studio::armature_fuzz::readAndWalk(studio::ArmatureFileKind::XML, "fuzz/armature.xml", data, size);
    return 0;
}
