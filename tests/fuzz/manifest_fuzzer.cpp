// Update manifests and version files come from the server and are kept in the storage folder:
// every input must load or be refused cleanly, and what loads must save and compare.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bolt/network/update/Manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/bolt-manifest-fuzz-" + std::to_string(::getpid()) + ".manifest";
    // Removed when the fuzzer exits.
    static const struct Scratch {
        ~Scratch() { std::remove(path.c_str()); }
    } scratch;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    auto* manifest = new bolt::extension::Manifest(path);
    if (manifest->isLoaded()) {
        (void)manifest->hasUnsafePaths();
        (void)manifest->getSearchPaths();
        (void)manifest->diffAssets(manifest);
        for (const auto& asset : manifest->getAssetMap())
            manifest->setAssetState(asset.first, bolt::extension::Manifest::Downloaded);
        manifest->saveDocument(path + ".saved");
        std::remove((path + ".saved").c_str());
    }
    manifest->parseVersionFile(path);
    manifest->release();
    return 0;
}
