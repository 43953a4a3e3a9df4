/*
 * Implements sizing, lookup and clearing for the plain model records. Lookups are linear scans
 * that take the first match, and a failed one gives null or -1. The bone lookups of SkinData join
 * two name lists into one numbering, which depends on the order and completeness of those lists.
 */
#include "bolt/3d/model/ModelData.h"

namespace bolt {

int MeshData::getPerVertexSizeInBytes() const {
    int bytes = 0;
    for (const MeshVertexAttrib& attrib : attributes) bytes += attrib.attribSizeBytes;
    return bytes;
}

size_t MeshData::getVertexCount() const {
    // The stride is in floats, as vertices is: 12 bytes of position and 8 of texture coordinates
    // make 5, so 23 stored floats hold 4 vertices.
    const int stride = getPerVertexSizeInBytes() / 4;
    return stride > 0 ? vertices.size() / static_cast<size_t>(stride) : 0;
}

void MeshData::reset() {
    vertices.clear();
    vertexFloatCount = 0;
    partIndices.clear();
    partIds.clear();
    partBoxes.clear();
    partCount = 0;
    attributes.clear();
    attributeCount = 0;
}

const MaterialTextureData* MaterialData::getTextureData(TextureUsage usage) const {
    for (const MaterialTextureData& texture : textures)
        if (texture.usage == usage) return &texture;
    return nullptr;
}

const MaterialData* MaterialDatas::findMaterial(const std::string& id) const {
    for (const MaterialData& material : materials)
        if (material.id == id) return &material;
    return nullptr;
}

void ModelData::reset() {
    bones.clear();
    inverseBindPoses.clear();
}

NodeData::~NodeData() {
    // Qualified because a destructor does not dispatch to a derived override.
    NodeData::reset();
}

void NodeData::reset() {
    id.clear();
    transform.setIdentity();
    children.clear();
    parts.clear();
}

void NodeDatas::reset() {
    skeleton.clear();
    nodes.clear();
}

void SkinData::reset() {
    skinBoneNames.clear();
    nodeBoneNames.clear();
    inverseBindPoses.clear();
    skinBoneOrigins.clear();
    nodeBoneOrigins.clear();
    boneChildren.clear();
    rootBoneIndex = -1;
}

namespace model_data_detail {
int indexOfName(const std::vector<std::string>& names, const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}
}  // namespace model_data_detail

int SkinData::getSkinBoneIndex(const std::string& name) const {
    return model_data_detail::indexOfName(skinBoneNames, name);
}

int SkinData::getBoneIndex(const std::string& name) const {
    const int skin = getSkinBoneIndex(name);
    if (skin >= 0) return skin;
    const int node = model_data_detail::indexOfName(nodeBoneNames, name);
    // With 3 skin bones, the node bone at place 1 gets index 4. Adding a skin bone later shifts
    // every node bone index up by one.
    return node >= 0 ? static_cast<int>(skinBoneNames.size()) + node : -1;
}

void SkinData::addSkinBoneName(const std::string& name) {
    if (getSkinBoneIndex(name) < 0) skinBoneNames.push_back(name);
}

void SkinData::addNodeBoneName(const std::string& name) {
    // Only node names are compared; a name in both lists resolves to its skin bone in
    // getBoneIndex.
    if (model_data_detail::indexOfName(nodeBoneNames, name) < 0) nodeBoneNames.push_back(name);
}

void Animation3DData::reset() {
    totalTime = 0.0f;
    translationKeys.clear();
    rotationKeys.clear();
    scaleKeys.clear();
}

}  // namespace bolt
