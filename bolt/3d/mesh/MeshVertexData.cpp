#include "bolt/3d/mesh/MeshVertexData.h"

namespace bolt {

MeshIndexData::MeshIndexData() = default;
MeshIndexData::~MeshIndexData() = default;

MeshIndexData* MeshIndexData::create(const std::string&, MeshVertexData*, IndexBuffer*, const AABB&) {
    return nullptr;
}

VertexBuffer* MeshIndexData::getVertexBuffer() const { return nullptr; }

const AABB& MeshIndexData::getAABB() const {
    static AABB* none = nullptr;
    return *none;
}

MeshVertexData* MeshVertexData::create(const MeshData&) { return nullptr; }
MeshVertexData::~MeshVertexData() = default;
MeshIndexData* MeshVertexData::findIndexData(const std::string&) const { return nullptr; }
bool MeshVertexData::hasAttribute(int) const { return false; }
int32_t MeshVertexData::getSizePerVertex() const { return 0; }

}  // namespace bolt
