#pragma once

#include <cstdint>
#include <string>

#include "bolt/foundation/Ref.h"
#include "bolt/renderer/ColorTexVertex.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/QuadIndices.h"

namespace bolt {

class Texture2D;

// An array of quads that all use one texture, mirrored in a GL vertex buffer and drawn with one
// glDrawElements over a fixed index pattern. The GL buffers get their storage when the capacity is
// set and keep it: edits only widen the dirty run of quads, and the next draw writes that run (cut
// to the quad count) into the buffer in place. Re-specifying the storage every frame instead made
// the software driver free and allocate its copy each time, faulting fresh pages in on every draw.
// The caller sets the program and blend function before drawing.
// Index arguments are the caller's to keep in range (see each operation). Main thread only.
class TextureAtlas : public Ref {
public:
    // 16-bit indices address 65536 vertices.
    static constexpr int64_t MAX_QUADS = kMaxIndexedQuads;

    TextureAtlas();
    ~TextureAtlas() override;
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    virtual std::string getDescription() const;

    // Allocates capacity quads and the GL buffers; the texture may be null. False (and an atlas
    // with no arrays) when memory runs out or the capacity is beyond what 16-bit indices reach.
    bool prepareForTexture(Texture2D* texture, int64_t capacity);

    int64_t getQuadCount() const { return _totalQuads; }
    int64_t getQuadCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);

    // For writing quads in place; marks the atlas dirty.
    ColorTexQuad* editQuads();
    // For reading; leaves the atlas as clean or dirty as it was.
    const ColorTexQuad* getQuads() const { return _quads; }
    // index < capacity.
    void setQuadAt(const ColorTexQuad& quad, int64_t index);
    // index < capacity, quad count < capacity.
    void insertQuadAt(const ColorTexQuad& quad, int64_t index);
    // index < quad count.
    void removeQuadAt(int64_t index);
    // start + amount <= quad count.
    void removeQuadRange(int64_t start, int64_t amount);
    void clearQuads() { _totalQuads = 0; }
    // After writing quads through editQuads.
    void addToQuadCount(int64_t amount) { _totalQuads += amount; }
    bool setCapacity(int64_t newCapacity);
    // Both runs within the quad count.
    void moveQuadRange(int64_t oldIndex, int64_t amount, int64_t newIndex);
    // The quads from oldIndex to the end, moved to start at newIndex (within the capacity).
    void shiftQuadsFrom(int64_t oldIndex, int64_t newIndex);
    void zeroQuads(int64_t start, int64_t amount);

    void drawQuadRange(int64_t numberOfQuads, int64_t start);
    void drawAllQuads() { drawQuadRange(_totalQuads, 0); }

    bool isDirty() const { return _dirty; }

private:
    // Widens the dirty run to cover quads [begin, end).
    void markDirty(int64_t begin, int64_t end);
    void markAllDirty() { markDirty(0, _capacity); }
    void setupVertexArray();
    void uploadBuffers();
    void freeArrays();
    void uploadDirtyQuads();

    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;  // the context's shared quad index buffer, not ours to delete
    bool _dirty = false;
    // The quads changed since the last upload, as a half-open run; empty when clean.
    int64_t _dirtyBegin = 0;
    int64_t _dirtyEnd = 0;
    int64_t _totalQuads = 0;
    int64_t _capacity = 0;
    Texture2D* _texture = nullptr;
    ColorTexQuad* _quads = nullptr;
    // Whether the GL objects were made with a vertex-array object (decided once).
    bool _useVAO = false;
};

}  // namespace bolt
