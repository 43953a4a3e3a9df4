// Model files arrive by hot update: any bytes loaded as a .c3b model must be read or refused
// without reading outside them, and every section a load hands out must hold together.

#include <cstddef>
#include <cstdint>

#include "tests/fuzz/ModelFuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bolt::model_fuzz::loadAndCheck(bolt::fuzz::writeScratchFile("model.c3b", data, size));
    return 0;
}
