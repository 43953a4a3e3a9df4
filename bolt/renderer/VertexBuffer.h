#pragma once

#include <cstdint>

#include "bolt/foundation/Ref.h"
#include "bolt/renderer/GL.h"

namespace bolt {

// One GL array buffer of fixed-size vertices, for geometry kept on the GPU instead of in the
// renderer's shared stores.
class VertexBuffer : public Ref {
public:
    // Null when either number is not positive; otherwise GL storage of the full size, no data.
    static VertexBuffer* create(int32_t sizePerVertex, int32_t vertexNumber, GLenum usage = GL_STATIC_DRAW);

    ~VertexBuffer() override;

    // Writes count vertices from start; a negative start becomes 0 and a count reaching past the end
    // is cut to fit. False when data is null or count is not positive.
    bool uploadVertices(const void* data, int32_t count, int32_t startVertex);

    int32_t getBytesPerVertex() const { return _sizePerVertex; }
    int32_t getVertexNumber() const { return _vertexNumber; }
    int32_t getSize() const { return _sizePerVertex * _vertexNumber; }
    GLenum getUsage() const { return _usage; }
    GLuint getBufferName() const { return _vbo; }

protected:
    VertexBuffer() = default;
    bool init(int32_t sizePerVertex, int32_t vertexNumber, GLenum usage);

    GLuint _vbo = 0;
    int32_t _sizePerVertex = 0;
    int32_t _vertexNumber = 0;
    GLenum _usage = GL_STATIC_DRAW;
};

// One GL element buffer of 16- or 32-bit indices.
class IndexBuffer : public Ref {
public:
    enum class IndexType : int32_t { INDEX_TYPE_SHORT_16 = 0, INDEX_TYPE_UINT_32 = 1 };

    // Null when the count is not positive.
    static IndexBuffer* create(IndexType type, int32_t number, GLenum usage = GL_STATIC_DRAW);

    ~IndexBuffer() override;

    // As VertexBuffer::uploadVertices, in indices.
    bool uploadIndices(const void* indices, int32_t count, int32_t startIndex);

    IndexType getIndexType() const { return _type; }
    int32_t getBytesPerIndex() const { return _type == IndexType::INDEX_TYPE_SHORT_16 ? 2 : 4; }
    int32_t getIndexNumber() const { return _indexNumber; }
    int32_t getIndexCount() const { return _indexNumber; }
    int32_t getSize() const { return getBytesPerIndex() * _indexNumber; }
    GLenum getUsage() const { return _usage; }
    GLuint getBufferName() const { return _vbo; }

protected:
    IndexBuffer() = default;
    bool init(IndexType type, int32_t number, GLenum usage);

    GLuint _vbo = 0;
    IndexType _type = IndexType::INDEX_TYPE_SHORT_16;
    int32_t _indexNumber = 0;
    GLenum _usage = GL_STATIC_DRAW;
};

}  // namespace bolt
