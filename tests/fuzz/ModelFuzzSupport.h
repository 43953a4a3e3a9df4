#pragma once

// What the model readers' fuzzers share: a walk over the records a load made that aborts when they
// do not hold together the way meshes, skins and sprites will use them. The loader reads files
// through the file service, so the input goes to a scratch file first (FuzzSupport.h).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bolt/3d/model/Bundle3D.h"
#include "tests/fuzz/FuzzSupport.h"

namespace bolt {
namespace model_fuzz {

inline void checkMeshes(const MeshDatas& meshes) {
    for (const auto& mesh : meshes.meshDatas) {
        if (!mesh) std::abort();
        for (const MeshVertexAttrib& attrib : mesh->attributes)
            if (attrib.size < 1 || attrib.size > 4 || attrib.attribSizeBytes != 4 * attrib.size) std::abort();
        const size_t vertexCount = mesh->getVertexCount();
        if (vertexCount > 65536) std::abort();
        if (mesh->partBoxes.size() != mesh->partIndices.size()) std::abort();
        for (const auto& indices : mesh->partIndices)
            for (uint16_t index : indices)
                if (index >= vertexCount) std::abort();
    }
}

inline size_t walkNode(const NodeData* node) {
    if (node == nullptr) std::abort();
    size_t count = 1;
    for (const auto& part : node->parts) {
        if (!part || part->bones.size() != part->inverseBindPoses.size()) std::abort();
    }
    for (const auto& child : node->children) count += walkNode(child.get());
    return count;
}

inline void checkNodes(const NodeDatas& nodes) {
    for (const auto& node : nodes.skeleton) walkNode(node.get());
    for (const auto& node : nodes.nodes) walkNode(node.get());
}

// Loads the file as a 3D sprite and a 3D animation would, and checks what came out.
inline void loadAndCheck(const std::string& path) {
    Bundle3D bundle;
    if (!bundle.load(path)) return;
    MeshDatas meshes;
    if (bundle.loadMeshDatas(meshes)) checkMeshes(meshes);
    MaterialDatas materials;
    bundle.loadMaterials(materials);
    NodeDatas nodes;
    if (bundle.loadNodes(nodes)) checkNodes(nodes);
    SkinData skin;
    if (bundle.loadSkinData("", &skin) && skin.inverseBindPoses.size() < skin.skinBoneNames.size()) std::abort();
    Animation3DData animation;
    bundle.loadAnimationData("", &animation);
    bundle.loadAnimationData("wave", &animation);
}

}  // namespace model_fuzz
}  // namespace bolt
