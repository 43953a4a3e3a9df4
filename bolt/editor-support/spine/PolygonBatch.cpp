/*
 * Collects indexed triangles in two client-side arrays and hands them to OpenGL in one draw.
 * addTriangles checks its input, flushes what is pending if the new triangles cannot join it, then
 * appends; flush draws and zeroes the counts. The owner has to call flush after its last
 * addTriangles, since the destructor frees the arrays without drawing the remainder. One capacity
 * sizes both arrays: that many vertices and three times as many indices.
 */
#include "bolt/editor-support/spine/PolygonBatch.h"

#include <cstddef>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "sim/spine/Extension.h"

namespace spine {

PolygonBatch* PolygonBatch::create(int capacity) {
    auto* batch = new (std::nothrow) PolygonBatch();
    if (batch && batch->initWithCapacity(capacity)) {
        batch->autorelease();
        return batch;
    }
    delete batch;
    return nullptr;
}

PolygonBatch::~PolygonBatch() {
    spFree(_vertices);
    spFree(_indices);
}

bool PolygonBatch::initWithCapacity(int capacity) {
    if (capacity < 1 || capacity > kMaxVertices) return false;
    return allocate(capacity);
}

bool PolygonBatch::allocate(int capacity) {
    // The new arrays are obtained before the old ones are freed, so a failure leaves the batch
    // with its old arrays and capacity. Success discards whatever was pending.
    auto* vertices = SP_MALLOC(Vertex, capacity);
    auto* indices = SP_MALLOC(uint16_t, static_cast<std::size_t>(capacity) * 3);
    if (!vertices || !indices) {
        spFree(vertices);
        spFree(indices);
        return false;
    }
    spFree(_vertices);
    spFree(_indices);
    _vertices = vertices;
    _indices = indices;
    _capacity = capacity;
    _vertexCount = 0;
    _indexCount = 0;
    return true;
}

bool PolygonBatch::addTriangles(bolt::Texture2D* texture, const float* vertices, const float* uvs,
                                int coordinateCount, const unsigned short* indices, int indexCount,
                                const bolt::Color4B& color) {
    // The counts come from skeleton files: check them before any is used as a size.
    if (coordinateCount < 0 || coordinateCount % 2 != 0 || indexCount < 0) return false;
    if (coordinateCount > 0 && (!vertices || !uvs)) return false;
    if (indexCount > 0 && !indices) return false;
    const int vertexCount = coordinateCount / 2;
    if (vertexCount > kMaxVertices || indexCount > kMaxVertices * 3) return false;
    // Each index must name a vertex of this call. With no vertices any index fails, so indices are
    // never pending without vertices and flush can test the vertex count alone.
    for (int i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount) return false;
    }

    if (texture != _texture || _vertexCount + vertexCount > _capacity || _indexCount + indexCount > _capacity * 3) {
        flush();
        _texture = texture;
    }
    // One call larger than the whole batch: the arrays grow (once flushed) to draw it on its own.
    const int needed = vertexCount > (indexCount + 2) / 3 ? vertexCount : (indexCount + 2) / 3;
    // Exceeding the capacity here also met the flush condition above, so allocate discards nothing
    // undrawn. With 4 vertices and 31 indices, needed is (31 + 2) / 3 = 11, which gives room for
    // 33 indices.
    if (needed > _capacity && !allocate(needed)) return false;

    // Indices go first because _vertexCount is still the base of this call's vertices: with 4
    // pending, 0, 1, 2 are stored as 4, 5, 6.
    for (int i = 0; i < indexCount; ++i) {
        _indices[_indexCount++] = static_cast<uint16_t>(_vertexCount + indices[i]);
    }
    for (int i = 0; i < coordinateCount; i += 2) {
        Vertex& vertex = _vertices[_vertexCount++];
        vertex.x = vertices[i];
        vertex.y = vertices[i + 1];
        vertex.r = color.r;
        vertex.g = color.g;
        vertex.b = color.b;
        vertex.a = color.a;
        vertex.u = uvs[i];
        vertex.v = uvs[i + 1];
    }
    return true;
}

void PolygonBatch::flush() {
    if (_vertexCount == 0) return;

    bolt::glstate::bindTexture(_texture ? _texture->getName() : 0);
    // Vertex array 0 is bound before the buffers are unbound, because the element buffer binding
    // belongs to the bound vertex array and another one's state would be changed otherwise.
    bolt::glstate::bindVertexArray(0);
    bolt::glstate::setVertexAttribMask(bolt::glstate::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    // The arrays are read from client memory: no buffer object may stand in their place.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    const auto* base = reinterpret_cast<const char*>(_vertices);
    glVertexAttribPointer(bolt::GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          base + offsetof(Vertex, x));
    glVertexAttribPointer(bolt::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          base + offsetof(Vertex, r));
    glVertexAttribPointer(bolt::GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          base + offsetof(Vertex, u));
    glDrawElements(GL_TRIANGLES, _indexCount, GL_UNSIGNED_SHORT, _indices);

    if (bolt::Director* director = bolt::Director::getInstance()) {
        if (bolt::Renderer* renderer = director->getRenderer()) renderer->addDrawStats(1, _vertexCount);
    }
    // glDrawElements has read the client arrays by the time it returns, so they can be refilled
    // from the start.
    _vertexCount = 0;
    _indexCount = 0;
}

}  // namespace spine
