// bolt-model-write OUT_DIR
// Writes the model fixtures into OUT_DIR: cube, arm and two_meshes, each as .c3b (version 0.6) and
// .c3t, plus cube.obj/cube.mtl. Textures are named (cube.png, arm.png, red.png, blue.png) but not
// written.
// bolt-model-write --seeds CORPUS_DIR
// Writes the model fuzzers' seeds into CORPUS_DIR/c3b_model, c3t_model and obj_model (the binary
// models also in the older versions 0.2, 0.4 and 0.5).
// The folders are made when missing. Exits with 0 when every file is written, 1 when one cannot be
// (one line naming the cause; nothing after it is written), 2 on wrong use.

#include <string>

#include "tests/3d/model/ModelWriter.h"
#include "tools/ToolOutput.h"
#include "tools/ToolUsage.h"

namespace {

bool writeFile(const std::string& path, const std::string& bytes) {
    return tool_output::writeFile("bolt-model-write", path, bytes);
}

int writeSeeds(const std::string& dir) {
    const struct {
        const char* name;
        model_writer::Model model;
    } models[] = {{"cube", model_writer::texturedCube()},
                  {"arm", model_writer::skinnedArm()},
                  {"two_meshes", model_writer::twoMeshes()}};
    for (const auto& entry : models) {
        if (!writeFile(dir + "c3b_model/" + entry.name + ".c3b", model_writer::writeC3b(entry.model)))
            return 1;
        for (uint8_t minor : {2, 4, 5})
            if (!writeFile(dir + "c3b_model/" + entry.name + "_0" + std::to_string(minor) + ".c3b",
                           model_writer::writeC3b(entry.model, 0, minor)))
                return 1;
        if (!writeFile(dir + "c3t_model/" + entry.name + ".c3t", model_writer::writeC3t(entry.model)) ||
            !writeFile(dir + "obj_model/" + entry.name + ".obj",
                       model_writer::writeObj(entry.model, "fuzz.mtl") + "\n%%MTL\n" +
                           model_writer::writeMtl(entry.model)))
            return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr char kUsage[] =
        "usage: bolt-model-write OUT_DIR | --seeds CORPUS_DIR\n"
        "Writes the 3D model fixtures into OUT_DIR (cube, arm and two_meshes as .c3b and .c3t, and\n"
        "cube.obj/.mtl), or the model fuzzers' seeds below CORPUS_DIR; folders are made as needed.\n";
    const int answered = tool_usage::answer(argc, argv, kUsage, {"--seeds"});
    if (answered >= 0) return answered;
    if (argc == 3 && std::string(argv[1]) == "--seeds") return writeSeeds(std::string(argv[2]) + "/");
    if (argc != 2) return tool_usage::wrongUse(kUsage);
    const std::string dir = std::string(argv[1]) + "/";
    const struct {
        const char* name;
        model_writer::Model model;
        bool obj;
    } models[] = {{"cube", model_writer::texturedCube(), true},
                  {"arm", model_writer::skinnedArm(), false},
                  {"two_meshes", model_writer::twoMeshes(), false}};
    for (const auto& entry : models) {
        const std::string base = dir + entry.name;
        if (!writeFile(base + ".c3b", model_writer::writeC3b(entry.model)) ||
            !writeFile(base + ".c3t", model_writer::writeC3t(entry.model)))
            return 1;
        if (entry.obj && (!writeFile(base + ".obj",
                                     model_writer::writeObj(entry.model, std::string(entry.name) + ".mtl")) ||
                          !writeFile(base + ".mtl", model_writer::writeMtl(entry.model))))
            return 1;
    }
    return 0;
}
