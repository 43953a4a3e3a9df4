// Update archives and the archives a game unpacks come from the server: the one extraction both use
// must extract every input below its folder or refuse it cleanly, leaving nothing outside that folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/files/ZipExtraction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = "/tmp/bolt-update-archive-fuzz-" + std::to_string(::getpid()) + "/";
    static const std::string archive = root + "archive.zip";
    static const std::string destination = root + "out/";
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    // Removed when the fuzzer exits.
    static const struct Scratch {
        ~Scratch() { bolt::FileUtils::getInstance()->removeDirectory(root); }
    } scratch;
    files->createDirectory(root);
    FILE* file = std::fopen(archive.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    std::vector<bolt::zip_extraction::ExtractedEntry> entries;
    std::string error;
    (void)bolt::zip_extraction::extractArchive(archive, destination, &entries, &error);
    files->removeDirectory(destination);
    return 0;
}
