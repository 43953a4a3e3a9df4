/*
 * Maps attribute locations to vertex buffers and sets up GL to read from them. Attached buffers
 * stay retained until they are replaced or the object dies, and bindStreams turns the map into an
 * enable mask and one attribute pointer per non-negative location. Streams may differ in length,
 * so the capacity is that of the shortest.
 */
#include "bolt/renderer/VertexData.h"

#include <cstdint>
#include <new>

#include "bolt/renderer/GL.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/VertexBuffer.h"

namespace bolt {

VertexData* VertexData::create() {
    auto* data = new (std::nothrow) VertexData();
    if (data) data->autorelease();
    return data;
}

VertexData::~VertexData() {
    for (auto& entry : _streams) entry.second.buffer->release();
}

bool VertexData::attachStream(VertexBuffer* buffer, const VertexStreamAttribute& attribute) {
    if (!buffer) return false;
    // Retained before the old buffer is released, so attaching the same buffer again cannot
    // destroy it when this object holds the last reference.
    buffer->retain();
    auto it = _streams.find(attribute.semantic);
    if (it != _streams.end()) {
        it->second.buffer->release();
        it->second = Stream{buffer, attribute};
    } else {
        _streams.emplace(attribute.semantic, Stream{buffer, attribute});
    }
    return true;
}

void VertexData::bindStreams() const {
    uint32_t mask = 0;
    // Locations 0, 1 and 6 give 1 + 2 + 64 = 67.
    for (const auto& entry : _streams) {
        // The state cache manages locations 0 to 15 only; a stream beyond would shift past 32 bits.
        if (entry.first >= 0 && entry.first < 32) mask |= 1u << entry.first;
    }
    glstate::setVertexAttribMask(mask);
    for (const auto& entry : _streams) {
        const VertexStreamAttribute& a = entry.second.attribute;
        if (entry.first < 0) continue;
        // glVertexAttribPointer records the buffer bound at the time of the call, so each stream
        // binds its own first; the last one stays bound afterwards.
        glBindBuffer(GL_ARRAY_BUFFER, entry.second.buffer->getBufferName());
        glVertexAttribPointer(static_cast<GLuint>(a.semantic), a.size, static_cast<GLenum>(a.type),
                              a.normalize ? GL_TRUE : GL_FALSE, entry.second.buffer->getBytesPerVertex(),
                              reinterpret_cast<const void*>(static_cast<intptr_t>(a.offset)));
    }
}

int VertexData::getVertexCapacity() const {
    if (_streams.empty()) return 0;
    int capacity = INT32_MAX;
    for (const auto& entry : _streams) {
        if (entry.second.buffer->getVertexNumber() < capacity)
            capacity = entry.second.buffer->getVertexNumber();
    }
    return capacity;
}

const VertexStreamAttribute* VertexData::getStreamAttribute(int semantic) const {
    auto it = _streams.find(semantic);
    return it == _streams.end() ? nullptr : &it->second.attribute;
}

VertexBuffer* VertexData::getStreamBuffer(int semantic) const {
    auto it = _streams.find(semantic);
    return it == _streams.end() ? nullptr : it->second.buffer;
}

}  // namespace bolt
