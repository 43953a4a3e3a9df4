#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bolt/3d/MeshVertexAttrib.h"
#include "bolt/3d/geometry/AABB.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/renderer/GL.h"

namespace bolt {

class IndexBuffer;
struct MeshData;
class MeshVertexData;
class VertexBuffer;
class VertexData;

// One part of a mesh: a GL buffer of 16-bit indices into its vertex data, with the part's id and
// its box in model space.
class MeshIndexData : public Ref {
public:
    // Retains the index buffer; the owner is the vertex data that lists this part. Null when either
    // is null.
    static MeshIndexData* create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexBuffer,
                                 const AABB& box);
    ~MeshIndexData() override;

    // The owner's vertex buffer; null once the owner is gone.
    VertexBuffer* getVertexBuffer() const;
    IndexBuffer* getIndexBuffer() const { return _indexBuffer; }
    // Not owned: the vertex data owns its parts, never the other way round, so that dropping the
    // last outside holder frees both and their GL buffers. Null once the owner is destroyed.
    MeshVertexData* getMeshVertexData() const { return _vertexData; }
    const AABB& getAABB() const { return _box; }
    const std::string& getId() const { return _id; }
    GLenum getPrimitiveType() const { return _primitiveType; }

protected:
    MeshIndexData();

private:
    friend class MeshVertexData;

    IndexBuffer* _indexBuffer = nullptr;
    MeshVertexData* _vertexData = nullptr;
    AABB _box;
    std::string _id;
    GLenum _primitiveType = GL_TRIANGLES;
};

// The GPU form of one loaded mesh: every vertex interleaved in one GL buffer, the streams that say
// where each attribute lies, and one index part per mesh part. Built once on the main thread and
// shared, unchanged, by every sprite of the model.
class MeshVertexData : public Ref {
public:
    // The number of engine attribute slots a layout may name (position to blend index).
    static constexpr int ATTRIBUTE_SLOT_COUNT = 9;
    // The most vertices one mesh may have: its parts index them with 16 bits.
    static constexpr std::size_t MAX_VERTICES = 65536;

    // Null for a record that cannot be drawn as it is: a layout with an attribute outside the
    // engine's slots or of 0 or more than 4 float components, no whole vertex, more vertices than
    // MAX_VERTICES, a part without indices or with an index past the last vertex, or a blend index
    // outside the joints the skinning shaders hold.
    static MeshVertexData* create(const MeshData& meshData);
    ~MeshVertexData() override;

    // The first part with this id, null when none has it.
    MeshIndexData* findIndexData(const std::string& id) const;
    // Whether some attribute feeds the engine attribute slot.
    bool hasAttribute(int attrib) const;

    ssize_t getMeshVertexAttribCount() const { return static_cast<ssize_t>(_attributes.size()); }
    const MeshVertexAttrib& getMeshVertexAttrib(ssize_t index) const { return _attributes[index]; }
    ssize_t getMeshIndexDataCount() const { return _indexDatas.size(); }
    MeshIndexData* getMeshIndexDataByIndex(ssize_t index) const { return _indexDatas.at(index); }
    VertexBuffer* getVertexBuffer() const { return _vertexBuffer; }
    VertexData* getVertexData() const { return _streams; }

protected:
    MeshVertexData() = default;

private:
    VertexData* _streams = nullptr;
    VertexBuffer* _vertexBuffer = nullptr;
    Vector<MeshIndexData*> _indexDatas;
    std::vector<MeshVertexAttrib> _attributes;
};

}  // namespace bolt
