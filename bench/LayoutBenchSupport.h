#pragma once

// The layout file of an editor project that a benchmark writes: converted in memory and written
// into a temporary folder of its own, as the game would find a layout among its resources.

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"

namespace bolt {
namespace bench_support {

// Writes the bytes as a file of that name in a new temporary folder; its path, empty when it cannot
// be written.
inline std::string writeBenchFile(const std::string& fileName, const char* bytes, std::size_t size) {
    char dir[] = "/tmp/bolt-layout-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) return std::string();
    const std::string file = std::string(dir) + "/" + fileName;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes, static_cast<std::streamsize>(size));
    return out ? file : std::string();
}

// The written file's path; empty when the project does not convert or the file cannot be written.
inline std::string writeConvertedLayout(const std::string& project, const std::string& fileName) {
    auto* converter = studio::SldToSlbConverter::getInstance();
    flatbuffers::FlatBufferBuilder* builder = converter->convertContentToBuilder(project);
    if (builder == nullptr) return std::string();
    const std::string file = writeBenchFile(fileName, reinterpret_cast<const char*>(builder->GetBufferPointer()),
                                            builder->GetSize());
    converter->deleteBuilder();
    return file;
}

}  // namespace bench_support
}  // namespace bolt
