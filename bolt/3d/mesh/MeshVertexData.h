#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bolt/3d/MeshVertexAttrib.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/renderer/GL.h"

namespace bolt {

class AABB;
class IndexBuffer;
struct MeshData;
class MeshVertexData;
class VertexBuffer;
class VertexData;

// One part of a mesh: a GL buffer of 16-bit indices into its vertex data, with the part's id and
// its box in model space.
class MeshIndexData : public Ref {
public:
    // Retains the index buffer; the owner is the vertex data that lists this part.
    static MeshIndexData* create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexBuffer,
                                 const AABB& box);
    ~MeshIndexData() override;

    // The owner's vertex buffer; null once the owner is gone.
    VertexBuffer* getVertexBuffer() const;
    IndexBuffer* getIndexBuffer() const { return _indexBuffer; }
    // Not owned: the vertex data owns its parts, never the other way round, so that dropping the
    // last outside holder frees both and their GL buffers. Null once the owner is destroyed.
    MeshVertexData* getMeshVertexData() const { return _vertexData; }
    const AABB& getAABB() const;
    const std::string& getId() const { return _id; }
    GLenum getPrimitiveType() const { return _primitiveType; }

protected:
    MeshIndexData();

private:
    friend class MeshVertexData;

    IndexBuffer* _indexBuffer = nullptr;
    MeshVertexData* _vertexData = nullptr;
    std::string _id;
    GLenum _primitiveType = GL_TRIANGLES;
};

// The GPU form of one loaded mesh: every vertex interleaved in one GL buffer, the streams that say
// where each attribute lies, and one index part per mesh part. Built once on the main thread and
// shared, unchanged, by every sprite of the model.
class MeshVertexData : public Ref {
public:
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
    // Bytes of one vertex: the attributes' sizes summed.
    int32_t getSizePerVertex() const;

protected:
    MeshVertexData() = default;

private:
    VertexData* _streams = nullptr;
    VertexBuffer* _vertexBuffer = nullptr;
    Vector<MeshIndexData*> _indexDatas;
    std::vector<MeshVertexAttrib> _attributes;
};

}  // namespace bolt
