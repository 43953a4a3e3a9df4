/*
 * Creates fixed-size GL buffers for vertices and indices and writes data into them. In both
 * classes create runs init, which checks the size and reserves storage, and returns an
 * autoreleased object, or null when the allocation or init fails. Uploads first clamp their range
 * to the buffer's capacity, so GL is not asked to write past the end. Init and uploads bind the
 * buffer for their work and then leave the target at 0.
 */
#include "bolt/renderer/VertexBuffer.h"

#include <new>

#include "bolt/foundation/Log.h"

namespace bolt {
namespace vertex_buffer_detail {

// Clamps an upload to the buffer; a start at or past the end leaves nothing to write.
void clampRange(int32_t capacity, int32_t& start, int32_t& count) {
    // The start moves alone: count is not shortened and the source is not advanced. With capacity
    // 10, start -2 and count 5 write elements 0 to 4, while start 8 and count 5 write just 2.
    if (start < 0) start = 0;
    if (start >= capacity) {
        count = 0;
    } else if (count > capacity - start) {
        count = capacity - start;
    }
}

void deleteBuffer(GLuint& name) {
    if (name != 0 && glIsBuffer(name)) glDeleteBuffers(1, &name);
    name = 0;
}

}  // namespace vertex_buffer_detail

// ---- VertexBuffer ----

VertexBuffer* VertexBuffer::create(int32_t sizePerVertex, int32_t vertexNumber, GLenum usage) {
    auto* buffer = new (std::nothrow) VertexBuffer();
    if (buffer && buffer->init(sizePerVertex, vertexNumber, usage)) {
        buffer->autorelease();
        return buffer;
    }
    delete buffer;
    return nullptr;
}

bool VertexBuffer::init(int32_t sizePerVertex, int32_t vertexNumber, GLenum usage) {
    // Negative sizes would wrap into a huge GL allocation; refuse them with the zero sizes.
    if (sizePerVertex <= 0 || vertexNumber <= 0) {
        printLog("VertexBuffer: cannot create a buffer of %d vertices of %d bytes", vertexNumber,
                 sizePerVertex);
        return false;
    }
    // The product is taken in 64 bits because getSize multiplies in 32: 65536 bytes by 32768
    // vertices is 2147483648, one over the limit, and is refused.
    if (static_cast<int64_t>(sizePerVertex) * vertexNumber > INT32_MAX) {
        printLog("VertexBuffer: %d vertices of %d bytes is too large", vertexNumber, sizePerVertex);
        return false;
    }
    _sizePerVertex = sizePerVertex;
    _vertexNumber = vertexNumber;
    _usage = usage;
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, getSize(), nullptr, _usage);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

VertexBuffer::~VertexBuffer() {
    vertex_buffer_detail::deleteBuffer(_vbo);
}

bool VertexBuffer::uploadVertices(const void* data, int32_t count, int32_t startVertex) {
    if (!data || count <= 0) return false;
    vertex_buffer_detail::clampRange(_vertexNumber, startVertex, count);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // A start at or past the end leaves count 0 here; nothing is written, yet the call still
    // returns true.
    if (count > 0) {
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(startVertex) * _sizePerVertex,
                        static_cast<GLsizeiptr>(count) * _sizePerVertex, data);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

// ---- IndexBuffer ----

IndexBuffer* IndexBuffer::create(IndexType type, int32_t number, GLenum usage) {
    auto* buffer = new (std::nothrow) IndexBuffer();
    if (buffer && buffer->init(type, number, usage)) {
        buffer->autorelease();
        return buffer;
    }
    delete buffer;
    return nullptr;
}

bool IndexBuffer::init(IndexType type, int32_t number, GLenum usage) {
    if (number <= 0) {
        printLog("IndexBuffer: cannot create a buffer of %d indices", number);
        return false;
    }
    // getBytesPerIndex reads _type, so the type is stored before the size is checked; 32-bit
    // indices count 4 bytes each.
    _type = type;
    if (static_cast<int64_t>(getBytesPerIndex()) * number > INT32_MAX) {
        printLog("IndexBuffer: %d indices is too large", number);
        return false;
    }
    _indexNumber = number;
    _usage = usage;
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, getSize(), nullptr, _usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

IndexBuffer::~IndexBuffer() {
    vertex_buffer_detail::deleteBuffer(_vbo);
}

bool IndexBuffer::uploadIndices(const void* indices, int32_t count, int32_t startIndex) {
    if (!indices || count <= 0) return false;
    vertex_buffer_detail::clampRange(_indexNumber, startIndex, count);
    const int32_t bytesPerIndex = getBytesPerIndex();
    // The element binding belongs to the bound vertex array object, so uploading while one is
    // bound leaves that object with no index buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo);
    if (count > 0) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(startIndex) * bytesPerIndex,
                        static_cast<GLsizeiptr>(count) * bytesPerIndex, indices);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

}  // namespace bolt
