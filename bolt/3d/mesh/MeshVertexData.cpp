/*
 * Checks a loaded mesh record and turns it into GL buffers. MeshVertexData::create validates
 * layout, indices and blend indices before it allocates anything, then uploads the vertices,
 * describes each attribute as a stream and builds one MeshIndexData per part. The vertex data
 * retains its parts, while a part holds only a plain pointer back, which the owner's destructor
 * clears. Whoever needs a part's vertices for longer must therefore retain the vertex data as
 * well.
 */
#include "bolt/3d/mesh/MeshVertexData.h"

#include <cmath>
#include <new>

#include "bolt/3d/mesh/MeshSkin.h"
#include "bolt/3d/model/Bundle3D.h"
#include "bolt/3d/model/ModelData.h"
#include "bolt/renderer/VertexBuffer.h"
#include "bolt/renderer/VertexData.h"
#include "bolt/renderer/programs/GLProgram.h"

namespace bolt {
namespace mesh_vertex_data_detail {

// Has to match the position of VERTEX_ATTRIB_BLEND_INDEX in the name table of
// Bundle3D::vertexAttribFromName.
constexpr int kBlendIndexSlot = 8;

// Every attribute is stored as 32-bit floats, one to four of them, in a slot the engine knows.
bool isDrawableLayout(const std::vector<MeshVertexAttrib>& attributes) {
    if (attributes.empty()) return false;
    for (const MeshVertexAttrib& a : attributes) {
        if (a.vertexAttrib < 0 || a.vertexAttrib >= MeshVertexData::ATTRIBUTE_SLOT_COUNT) return false;
        // Later steps count offsets in whole floats, so the byte size must agree with the
        // component count: 3 components need 12 bytes.
        if (a.size < 1 || a.size > 4 || a.attribSizeBytes != a.size * 4) return false;
    }
    return true;
}

// The shaders index their joint rows with the blend indices: each must name one of the joints.
bool blendIndicesInRange(const MeshData& data, std::size_t vertexCount, std::size_t floatsPerVertex) {
    // Counted in floats from the start of a vertex. With a position (3), a normal (3) and texture
    // coordinates (2) in front, the blend indices start at 8, and those of vertex 2 at 2 * 8 + 8 =
    // 24 if one vertex were only 8 floats long; the real stride adds the remaining attributes.
    std::size_t offset = 0;
    for (const MeshVertexAttrib& a : data.attributes) {
        if (a.vertexAttrib == kBlendIndexSlot) {
            for (std::size_t v = 0; v < vertexCount; ++v) {
                for (int c = 0; c < a.size; ++c) {
                    const float index = data.vertices[v * floatsPerVertex + offset + static_cast<std::size_t>(c)];
                    // Written as a negated range test so that NaN, which fails every comparison,
                    // is rejected too. With 60 joints, 59 passes and 60 does not. The bound is the
                    // shader's limit, not the bone count of a particular skin.
                    if (!(index >= 0.0f && index < static_cast<float>(MeshSkin::MAX_BONES))) return false;
                }
            }
        }
        offset += static_cast<std::size_t>(a.size);
    }
    return true;
}

// An index equal to the vertex count is already one too far: with 100 vertices the last valid
// index is 99. A record without parts passes.
bool partIndicesInRange(const MeshData& data, std::size_t vertexCount) {
    for (const MeshData::IndexArray& part : data.partIndices) {
        if (part.empty()) return false;
        for (uint16_t index : part) {
            if (index >= vertexCount) return false;
        }
    }
    return true;
}

}  // namespace mesh_vertex_data_detail

// ---- MeshIndexData ----

MeshIndexData::MeshIndexData() = default;

// The pointer to the vertex data was never retained, so only the index buffer is released.
MeshIndexData::~MeshIndexData() {
    if (_indexBuffer) _indexBuffer->release();
}

MeshIndexData* MeshIndexData::create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexBuffer,
                                     const AABB& box) {
    if (!vertexData || !indexBuffer) return nullptr;
    auto* part = new (std::nothrow) MeshIndexData();
    if (!part) return nullptr;
    part->_id = id;
    part->_vertexData = vertexData;
    part->_indexBuffer = indexBuffer;
    indexBuffer->retain();
    part->_box = box;
    part->autorelease();
    return part;
}

VertexBuffer* MeshIndexData::getVertexBuffer() const {
    return _vertexData ? _vertexData->getVertexBuffer() : nullptr;
}

// ---- MeshVertexData ----

MeshVertexData* MeshVertexData::create(const MeshData& meshData) {
    namespace detail = mesh_vertex_data_detail;
    // The layout check comes first because the stride and the blend index scan below rely on
    // attributes made of whole floats.
    if (!detail::isDrawableLayout(meshData.attributes)) return nullptr;
    const int bytesPerVertex = meshData.getPerVertexSizeInBytes();
    const std::size_t floatsPerVertex = static_cast<std::size_t>(bytesPerVertex / 4);
    const std::size_t vertexCount = meshData.getVertexCount();
    if (vertexCount == 0 || vertexCount > MAX_VERTICES) return nullptr;
    if (!detail::partIndicesInRange(meshData, vertexCount)) return nullptr;
    if (!detail::blendIndicesInRange(meshData, vertexCount, floatsPerVertex)) return nullptr;

    auto* data = new (std::nothrow) MeshVertexData();
    if (!data) return nullptr;
    // From here on a failure can simply return null: the autorelease pool frees the object, and
    // the destructor copes with members that are still null.
    data->autorelease();

    data->_vertexBuffer = VertexBuffer::create(bytesPerVertex, static_cast<int32_t>(vertexCount), GL_STATIC_DRAW);
    data->_streams = VertexData::create();
    if (!data->_vertexBuffer || !data->_streams) return nullptr;
    data->_vertexBuffer->retain();
    data->_streams->retain();

    // In bytes, unlike the float offset of the blend index check. It follows the order of the
    // attributes, which must be the order of the floats in each vertex.
    int offset = 0;
    for (const MeshVertexAttrib& a : meshData.attributes) {
        data->_streams->attachStream(data->_vertexBuffer,
                                     VertexStreamAttribute(offset, a.vertexAttrib, static_cast<int>(a.type), a.size));
        offset += a.attribSizeBytes;
    }
    data->_attributes = meshData.attributes;
    // Whole vertices only: a trailing partial vertex is not uploaded.
    data->_vertexBuffer->uploadVertices(meshData.vertices.data(), static_cast<int32_t>(vertexCount), 0);

    const std::size_t partCount = meshData.partIndices.size();
    // Stored boxes are trusted only when every part has one.
    const bool storedBoxes = meshData.partBoxes.size() == partCount;
    for (std::size_t i = 0; i < partCount; ++i) {
        const MeshData::IndexArray& indices = meshData.partIndices[i];
        IndexBuffer* indexBuffer = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16,
                                                       static_cast<int32_t>(indices.size()), GL_STATIC_DRAW);
        if (!indexBuffer) return nullptr;
        indexBuffer->uploadIndices(indices.data(), static_cast<int32_t>(indices.size()), 0);
        // A part beyond the end of the id list gets an empty id instead of failing the mesh.
        const std::string id = i < meshData.partIds.size() ? meshData.partIds[i] : std::string();
        const AABB box = storedBoxes ? meshData.partBoxes[i]
                                     : Bundle3D::partBoundingBox(meshData.vertices, bytesPerVertex, indices);
        MeshIndexData* part = MeshIndexData::create(id, data, indexBuffer, box);
        if (!part) return nullptr;
        // The list's reference is what keeps the part alive once create has returned.
        data->_indexDatas.pushBack(part);
    }
    return data;
}

MeshVertexData::~MeshVertexData() {
    // A part that someone still holds no longer reaches its buffers through this object.
    for (MeshIndexData* part : _indexDatas) part->_vertexData = nullptr;
    if (_streams) _streams->release();
    if (_vertexBuffer) _vertexBuffer->release();
}

MeshIndexData* MeshVertexData::findIndexData(const std::string& id) const {
    for (MeshIndexData* part : _indexDatas) {
        if (part->getId() == id) return part;
    }
    return nullptr;
}

bool MeshVertexData::hasAttribute(int attrib) const {
    for (const MeshVertexAttrib& a : _attributes) {
        if (a.vertexAttrib == attrib) return true;
    }
    return false;
}

}  // namespace bolt
