// bolt-bjson-write IN.json OUT.slb [--compress]
// Writes the binary form of a JSON document (a layout, armature or scene file). An armature file
// (one with "armature_data") is written in the armature loader's layout, where the values it reads
// by position are in their places (ArmatureLayout.h). Exits with 0 when the file is written, 1 with
// a message on standard error when the document does not parse or the binary form cannot hold it,
// 2 on wrong use. OUT is written only on success (its folder made when missing); --help writes
// nothing.

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/json/BJsonWriter.h"
#include "tools/ToolOutput.h"
#include "tools/ToolUsage.h"
#include "tools/bjson-write/ArmatureLayout.h"

namespace {

constexpr char kUsage[] =
    "usage: bolt-bjson-write IN.json OUT.slb [--compress]\n"
    "Writes the binary form of a JSON layout, armature or scene file; --compress stores its body\n"
    "compressed. An armature file (one with \"armature_data\") is written in the armature loader's\n"
    "layout: each armature's version, name and bones, each display's name, kind and skin, each\n"
    "vertex's x and y and each colour's channels are put where that loader reads them.\n";

int failure(const std::string& message) {
    std::fprintf(stderr, "bolt-bjson-write: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const int answered = tool_usage::answer(argc, argv, kUsage, {"--compress"});
    if (answered >= 0) return answered;
    if (argc != 3 && argc != 4) return tool_usage::wrongUse(kUsage);
    const bool compress = argc == 4;
    if (compress && std::strcmp(argv[3], "--compress") != 0) return tool_usage::wrongUse(kUsage);
    const std::string in = argv[1], out = argv[2];

    std::ifstream input(in, std::ios::binary);
    if (!input) return failure("cannot read " + in);
    const std::string json((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    if (input.bad()) return failure("cannot read " + in);

    // Iterative: a deeply nested input is refused by the writer, not by a stack overflow here.
    rapidjson::Document document;
    document.Parse<rapidjson::kParseFullPrecisionFlag | rapidjson::kParseIterativeFlag>(json.data(),
                                                                                        json.size());
    if (document.HasParseError())
        return failure(in + ": offset " + std::to_string(document.GetErrorOffset()) + ": " +
                       rapidjson::GetParseError_En(document.GetParseError()));

    if (bjson_write::isArmatureDocument(document)) bjson_write::arrangeArmatureDocument(&document);

    std::vector<char> image;
    std::string error;
    if (!studio::BJsonWriter::write(document, &image, &error, compress)) return failure(in + ": " + error);

    if (!tool_output::writeFile("bolt-bjson-write", out, image.data(), image.size())) {
        std::remove(out.c_str());
        return 1;
    }
    return 0;
}
