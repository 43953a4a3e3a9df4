#pragma once

// Textured, coloured triangles that share one texture, drawn with one indexed draw call. The
// skeleton nodes feed it one attachment at a time; it draws when the texture changes, when the
// next attachment would not fit, or when asked to.

#include <cstdint>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Color.h"

namespace bolt {
class Texture2D;
}

namespace spine {

class PolygonBatch : public bolt::Ref {
public:
    // Interleaved as the position-texture-colour program reads it: 20 bytes a vertex.
    struct Vertex {
        float x, y;
        uint8_t r, g, b, a;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 20, "the attribute offsets assume 20-byte vertices");

    // Indices are 16 bits wide: one draw call can address no more vertices than this, so neither
    // the capacity nor one call of addTriangles goes beyond it.
    static constexpr int kMaxVertices = 65536;

    // Null when the capacity is not in 1..kMaxVertices or the arrays cannot be had.
    static PolygonBatch* create(int capacity);

    ~PolygonBatch() override;

    // coordinateCount counts floats, two per vertex; uvs runs parallel to vertices; the indices
    // refer to the given vertices from 0. A call larger than the capacity is drawn on its own, the
    // arrays growing to hold it. A call that cannot be drawn (an index outside its vertices, odd or
    // negative counts, more vertices than 16-bit indices address) is dropped; false then.
    bool addTriangles(bolt::Texture2D* texture, const float* vertices, const float* uvs, int coordinateCount,
                      const unsigned short* indices, int indexCount, const bolt::Color4B& color);

    // Draws what was added with the current texture; nothing at all when empty. The texture stays.
    void flush();

    int getCapacity() const { return _capacity; }
    int getVertexCount() const { return _vertexCount; }
    int getIndexCount() const { return _indexCount; }
    const Vertex* getVertices() const { return _vertices; }
    const uint16_t* getIndices() const { return _indices; }
    bolt::Texture2D* getCurrentTexture() const { return _texture; }

protected:
    PolygonBatch() = default;
    bool initWithCapacity(int capacity);
    // Replaces the (flushed) arrays by ones of the new capacity.
    bool allocate(int capacity);

private:
    int _capacity = 0;
    Vertex* _vertices = nullptr;
    int _vertexCount = 0;
    uint16_t* _indices = nullptr;
    int _indexCount = 0;
    bolt::Texture2D* _texture = nullptr;  // not retained: the atlas page holds it
};

}  // namespace spine
