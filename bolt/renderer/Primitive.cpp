/*
 * Draws a range of vertex data, with or without an index buffer, after checking that the range
 * fits. The primitive retains both objects from init to its destructor, and drawRange refuses a
 * bad range before it touches any GL state.
 */
#include "bolt/renderer/Primitive.h"

#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/renderer/VertexBuffer.h"
#include "bolt/renderer/VertexData.h"

namespace bolt {

Primitive* Primitive::create(VertexData* vertexData, IndexBuffer* indexBuffer, GLenum type) {
    auto* primitive = new (std::nothrow) Primitive();
    if (primitive && primitive->init(vertexData, indexBuffer, type)) {
        primitive->autorelease();
        return primitive;
    }
    delete primitive;
    return nullptr;
}

bool Primitive::init(VertexData* vertexData, IndexBuffer* indexBuffer, GLenum type) {
    if (!vertexData) return false;
    // The new object is retained before the old one is released, and an unchanged one is left
    // alone, so its reference count stays as it was.
    if (_vertexData != vertexData) {
        vertexData->retain();
        if (_vertexData) _vertexData->release();
        _vertexData = vertexData;
    }
    if (_indexBuffer != indexBuffer) {
        if (indexBuffer) indexBuffer->retain();
        if (_indexBuffer) _indexBuffer->release();
        _indexBuffer = indexBuffer;
    }
    _type = type;
    return true;
}

Primitive::~Primitive() {
    if (_vertexData) _vertexData->release();
    if (_indexBuffer) _indexBuffer->release();
}

bool Primitive::isRangeInside() const {
    if (_start < 0 || _count < 0) return false;
    // Added in 64 bits, because a start of 2147483647 and a count of 1 would overflow 32. The end
    // is exclusive: start 6 and count 6 just fit 12 indices.
    const int64_t end = static_cast<int64_t>(_start) + _count;
    if (_indexBuffer) return end <= _indexBuffer->getIndexNumber();
    // Unindexed: every attached stream must hold the vertices drawn.
    return end <= _vertexData->getVertexCapacity();
}

bool Primitive::drawRange() const {
    if (!_vertexData) return false;
    // GL would read past the buffers' storage; such a range is a caller error, refused here.
    if (!isRangeInside()) {
        printLog("Primitive: range start %d count %d lies outside its buffers; not drawn", _start, _count);
        return false;
    }
    _vertexData->bindStreams();
    if (_indexBuffer) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer->getBufferName());
        const bool shortIndices = _indexBuffer->getIndexType() == IndexBuffer::IndexType::INDEX_TYPE_SHORT_16;
        // GL wants a byte offset here: start 6 with two-byte indices gives 12.
        const intptr_t offset = static_cast<intptr_t>(_start) * _indexBuffer->getBytesPerIndex();
        glDrawElements(_type, _count, shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(offset));
    } else {
        glDrawArrays(_type, _start, _count);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

}  // namespace bolt
