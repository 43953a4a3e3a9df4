// OBJ models and their MTL files arrive by hot update. The input is an OBJ file, optionally
// followed by a line "%%MTL" and the text of the material file "fuzz.mtl" beside it; the
// conversion must read or refuse it, and the mesh it makes must hold together.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/fuzz/ModelFuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace bolt::model_fuzz;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find("\n%%MTL\n");
    const std::string obj = input.substr(0, split);
    const std::string mtl = split == std::string::npos ? std::string() : input.substr(split + 7);
    bolt::fuzz::writeScratchFile("fuzz.mtl", reinterpret_cast<const uint8_t*>(mtl.data()), mtl.size());
    const std::string path =
        bolt::fuzz::writeScratchFile("model.obj", reinterpret_cast<const uint8_t*>(obj.data()), obj.size());
    // The MTL name in the OBJ text is joined to this base: name it "fuzz.mtl" to reach the file.
    const std::string base = path.substr(0, path.size() - std::strlen("model.obj"));

    bolt::MeshDatas meshes;
    bolt::MaterialDatas materials;
    bolt::NodeDatas nodes;
    if (!bolt::Bundle3D::loadObj(meshes, materials, nodes, path, base.c_str())) return 0;
    checkMeshes(meshes);
    checkNodes(nodes);
    if (meshes.meshDatas.size() != 1 || materials.materials.size() != nodes.nodes.size() ||
        meshes.meshDatas[0]->partIndices.size() != nodes.nodes.size())
        std::abort();
    return 0;
}
