// Update archives and the archives a game unpacks come from the server: the one extraction both use
// must extract every input below its folder or refuse it cleanly, leaving nothing outside that folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/files/ZipExtraction.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string archive = bolt::fuzz::writeScratchFile("archive.zip", data, size);
    const std::string destination = bolt::fuzz::scratchFolder() + "out/";
    bolt::FileUtils* files = bolt::FileUtils::getInstance();

    std::vector<bolt::zip_extraction::ExtractedEntry> entries;
    std::string error;
    (void)bolt::zip_extraction::extractArchive(archive, destination, &entries, &error);
    files->removeDirectory(destination);
    return 0;
}
