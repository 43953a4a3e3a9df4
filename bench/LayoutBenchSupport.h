#pragma once

// The layout file of an editor project that a benchmark writes: converted in memory and written
// into a temporary folder of its own, as the game would find a layout among its resources.

#include <cstdlib>
#include <fstream>
#include <string>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"

namespace bolt {
namespace bench_support {

// The written file's path; empty when the project does not convert or the file cannot be written.
inline std::string writeConvertedLayout(const std::string& project, const std::string& fileName) {
    auto* converter = studio::SldToSlbConverter::getInstance();
    flatbuffers::FlatBufferBuilder* builder = converter->convertContentToBuilder(project);
    if (builder == nullptr) return std::string();
    char dir[] = "/tmp/bolt-layout-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        converter->deleteBuilder();
        return std::string();
    }
    const std::string file = std::string(dir) + "/" + fileName;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(builder->GetBufferPointer()), builder->GetSize());
    converter->deleteBuilder();
    return out ? file : std::string();
}

}  // namespace bench_support
}  // namespace bolt
