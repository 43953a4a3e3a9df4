#pragma once

// What the loader's three source files share; not part of the library's interface.

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "bolt/3d/model/Bundle3D.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"

namespace bolt {

struct Bundle3D::JsonDocument {
    rapidjson::Document document;
    size_t textSize = 0;  // bytes of the file: no honest count declared in it is larger
};

namespace bundle3d_detail {

constexpr uint32_t kGlFloat = 5126;
constexpr uint32_t kGlClampToEdge = 33071;
// Node trees and bone hierarchies deeper than this are refused, so a hostile file cannot exhaust
// the stack of the recursive readers.
constexpr int kMaxNodeDepth = 128;
// Skins name their bones and look each name up among those met before: more bones or links than
// this are refused, so a hostile skin cannot turn those look-ups into minutes of work.
constexpr size_t kMaxSkinBones = 4096;

// The path up to and including its last "/"; empty when it has none.
inline std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The most vertices 16-bit indices reach. A mesh with more is refused rather than cut short.
constexpr size_t kMaxMeshVertices = 65536;

// True when every index names a whole vertex of the mesh.
inline bool indicesFit(const MeshData& mesh, const MeshData::IndexArray& indices) {
    const size_t vertexCount = mesh.getVertexCount();
    for (uint16_t index : indices)
        if (index >= vertexCount) return false;
    return true;
}

inline bool vertexCountFits(const MeshData& mesh) {
    return mesh.getVertexCount() <= kMaxMeshVertices;
}

// A texture a model file names lies beside or below the model: a name that is absolute or climbs
// out with ".." gives no file, and the texture is drawn without an image, as an empty name is.
inline std::string textureFileName(const std::string& directory, const std::string& name) {
    return isNameInsideFileTree(name) ? directory + name : std::string();
}

// The one texture of the old layouts and of OBJ materials: diffuse, clamped at the edges.
inline MaterialTextureData clampedDiffuseTexture(const std::string& directory, const std::string& name) {
    MaterialTextureData texture;
    texture.filename = textureFileName(directory, name);
    texture.usage = TextureUsage::DIFFUSE;
    texture.wrapS = kGlClampToEdge;
    texture.wrapT = kGlClampToEdge;
    return texture;
}

// Hands the trees of a section read whole to the caller's lists (which the node loader appends to).
inline void appendTrees(NodeDatas& read, NodeDatas& target) {
    for (auto& node : read.skeleton) target.skeleton.push_back(std::move(node));
    for (auto& node : read.nodes) target.nodes.push_back(std::move(node));
    read.reset();
}

// The combined index of a bone, adding it to the node bones when it is not a skin bone.
inline int boneIndexAddingNodeBone(SkinData& skin, const std::string& name) {
    const int index = skin.getSkinBoneIndex(name);
    if (index >= 0) return index;
    skin.addNodeBoneName(name);
    return skin.getBoneIndex(name);
}

// Gives a bone its origin: a skin bone by its index, any other bone appended in the order met.
inline int placeBoneOrigin(SkinData& skin, const std::string& name, const Mat4& origin) {
    const int index = skin.getSkinBoneIndex(name);
    if (index >= 0) {
        skin.skinBoneOrigins[index] = origin;
        return index;
    }
    skin.nodeBoneOrigins.push_back(origin);
    return boneIndexAddingNodeBone(skin, name);
}

}  // namespace bundle3d_detail
}  // namespace bolt
