// Feeds arbitrary bytes to the armature XML reader as a whole file and walks every definition it
// made the way the armature runtime will.

#include <cstdint>
#include <cstdio>
#include <string>

#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/loading/DataReaderHelper.h"
#include "tests/fuzz/ArmatureDefinitionWalk.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    studio::ArmatureDataManager* manager = studio::ArmatureDataManager::getInstance();
    studio::DataReaderHelper::getInstance();
    // An exact-size heap copy lets the sanitizer see a read one byte past the file.
    std::string content(reinterpret_cast<const char*>(data), size);
    studio::LoadContext context;
    context.filePath = "fuzz/armature.xml";
    context.baseFilePath = "fuzz/";
    studio::DataReaderHelper::loadContent(studio::ArmatureFileKind::XML,
                                          reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                                          &context);
    volatile double sink = studio::armature_fuzz::walk(manager);
    (void)sink;
    studio::ArmatureDataManager::destroyInstance();
    return 0;
}
