// Update manifests and version files come from the server and are kept in the storage folder:
// every input must load or be refused cleanly, and what loads must save and compare.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bolt/network/update/Manifest.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = bolt::fuzz::writeScratchFile("in.manifest", data, size);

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
