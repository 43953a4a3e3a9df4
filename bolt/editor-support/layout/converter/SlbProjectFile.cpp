/*
 * Turns one project file into a binary layout file in three stages: resolve the path, convert and
 * verify in memory, then write. The output is opened only after verification, so a project that
 * fails to convert leaves an existing file intact. The converter is a shared instance that holds
 * the finished buffer until deleteBuilder, which each path with a builder must call.
 */
#include "bolt/editor-support/layout/converter/SlbProjectFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/editor-support/layout/format/SlbFormat.h"

namespace studio {

namespace {

bool fail(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
}

}  // namespace

bool writeSlbFromProject(const std::string& projectPath, const std::string& outPath, std::string* error) {
    std::error_code code;
    if (!std::filesystem::is_regular_file(projectPath, code)) {
        return fail(error, "cannot read the project file " + projectPath);
    }
    // The converter looks names up through the search paths; an absolute path is taken as it is.
    std::string fullPath = std::filesystem::absolute(projectPath, code).string();
    // The call above resets the code, so this tests only the conversion to an absolute path.
    if (code) return fail(error, "cannot read the project file " + projectPath);

    SldToSlbConverter* converter = SldToSlbConverter::getInstance();
    std::string problem;
    flatbuffers::FlatBufferBuilder* builder = converter->convertFileToBuilder(fullPath, &problem);
    if (builder == nullptr) {
        return fail(error, problem.empty() ? "cannot read the project file " + projectPath : problem);
    }
    const uint8_t* data = builder->GetBufferPointer();
    const size_t size = builder->GetSize();
    if (!verifyLayoutBuffer(data, size)) {
        converter->deleteBuilder();
        return fail(error, "the layout converted from " + projectPath + " does not verify");
    }

    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes buffered bytes, so a full disk may show up only here; the stream test below
    // covers open, write and close together.
    if (out) out.close();
    converter->deleteBuilder();
    if (!out) {
        std::remove(outPath.c_str());
        return fail(error, "cannot write " + outPath);
    }
    return true;
}

}  // namespace studio
