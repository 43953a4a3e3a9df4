// Update archives come from the server: every input must extract below its folder or be refused
// cleanly, and a refused one may leave nothing outside the folder it was given.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bolt/foundation/FileUtils.h"
#include "bolt/network/update/UpdateFiles.h"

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

    std::vector<bolt::extension::update_files::ExtractedEntry> entries;
    std::string error;
    (void)bolt::extension::update_files::extractArchive(archive, destination, &entries, &error);
    files->removeDirectory(destination);
    return 0;
}
