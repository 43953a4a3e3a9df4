#pragma once

#include <cstdint>

#include "bolt/foundation/Ref.h"
#include "bolt/renderer/GL.h"

namespace bolt {

class VertexData;
class IndexBuffer;

// Vertex data, an optional index buffer and a primitive type: something the primitive command can
// draw. The owner sets start and count before each draw.
class Primitive : public Ref {
public:
    // Null when there is no vertex data. Both objects are retained.
    static Primitive* create(VertexData* vertexData, IndexBuffer* indexBuffer, GLenum type);
    ~Primitive() override;

    // Binds the streams and draws count indices (or vertices) from start. Binds no program. A range
    // outside the buffers is refused with a log line.
    // Answers whether a draw was issued.
    bool drawRange() const;

    VertexData* getVertexData() const { return _vertexData; }
    IndexBuffer* getIndexData() const { return _indexBuffer; }
    GLenum getType() const { return _type; }
    void setType(GLenum type) { _type = type; }
    int32_t getStart() const { return _start; }
    void setStart(int32_t start) { _start = start; }
    int32_t getCount() const { return _count; }
    void setCount(int32_t count) { _count = count; }

protected:
    Primitive() = default;
    bool init(VertexData* vertexData, IndexBuffer* indexBuffer, GLenum type);
    bool isRangeInside() const;

    VertexData* _vertexData = nullptr;    // retained
    IndexBuffer* _indexBuffer = nullptr;  // retained, may be null
    int32_t _start = 0;
    int32_t _count = 0;
    GLenum _type = GL_POINTS;
};

}  // namespace bolt
