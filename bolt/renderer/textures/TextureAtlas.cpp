/*
 * Keeps an array of textured quads in memory, mirrors it in a GL vertex buffer and draws runs of
 * it with indexed triangles. prepareForTexture must succeed before quads are written, since it
 * allocates both the array and the GL objects. Edits change the array and widen a dirty run;
 * drawQuadRange sends that run to GL just before drawing. The drawing path, with or without a
 * vertex array object, is chosen during preparation, and setCapacity replaces the storage while
 * keeping the same buffer name.
 */
#include "bolt/renderer/textures/TextureAtlas.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bolt/director/Configuration.h"
#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/QuadIndices.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "sim/GLSurface.h"

namespace bolt {

namespace texture_atlas_detail {

constexpr size_t kQuadBytes = sizeof(ColorTexQuad);
// Two triangles of three 16-bit indices make 12 bytes per quad.
constexpr size_t kIndexBytesPerQuad = 6 * sizeof(GLushort);

}  // namespace texture_atlas_detail

TextureAtlas::TextureAtlas() = default;

// The atlas gives back its own buffer, vertex array and texture reference. Binding array 0 through
// glstate afterwards keeps the deleted name from lingering as the current binding.
TextureAtlas::~TextureAtlas() {
    freeArrays();
    if (_vertexBuffer) glDeleteBuffers(1, &_vertexBuffer);
    if (_vao) {
        if (const sim::GLExtensionFunctions* ext = gl::extensions()) {
            ext->deleteVertexArrays(1, &_vao);
        }
        glstate::bindVertexArray(0);
    }
    if (_texture) _texture->release();
    _texture = nullptr;
}

std::string TextureAtlas::getDescription() const {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
    return buffer;
}

// Clearing the pointer makes a second call harmless and lets drawQuadRange recognise an atlas with
// no array.
void TextureAtlas::freeArrays() {
    std::free(_quads);
    _quads = nullptr;
}

// A capacity out of range is refused before anything changes, so the atlas keeps its former
// contents. Otherwise the old quads are discarded and the count restarts at 0.
bool TextureAtlas::prepareForTexture(Texture2D* texture, int64_t capacity) {
    using namespace texture_atlas_detail;
    // Beyond this the 16-bit index pattern wraps round and would draw the first quads again.
    if (capacity < 0 || capacity > MAX_QUADS) {
        printLog("TextureAtlas: a capacity of %lld quads is outside 0 to %lld",
                 static_cast<long long>(capacity), static_cast<long long>(MAX_QUADS));
        return false;
    }
    _totalQuads = 0;
    _capacity = capacity;
    // Retaining before releasing keeps the texture alive when the same one is passed again and the
    // atlas holds its last reference.
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;

    freeArrays();
    // malloc may answer null for 0 bytes, so null counts as a failure only when the capacity is
    // above 0.
    _quads = static_cast<ColorTexQuad*>(std::malloc(size_t(capacity) * kQuadBytes));
    if (!_quads && capacity > 0) {
        freeArrays();
        if (_texture) _texture->release();
        _texture = nullptr;
        _capacity = 0;
        printLog("TextureAtlas: out of memory for %lld quads", static_cast<long long>(capacity));
        return false;
    }
    // The whole capacity is uploaded below, including quads nobody has written yet. Zeroed quads
    // have their corners at one point and cover no pixels.
    if (_quads) std::memset(static_cast<void*>(_quads), 0, size_t(capacity) * kQuadBytes);

    // Prepared again: the GL objects of the first preparation go first.
    if (_vertexBuffer) glDeleteBuffers(1, &_vertexBuffer);
    _vertexBuffer = 0;
    if (_vao) {
        if (const sim::GLExtensionFunctions* ext = gl::extensions()) ext->deleteVertexArrays(1, &_vao);
        glstate::bindVertexArray(0);
        _vao = 0;
    }

    _indexBuffer = sharedQuadIndexBuffer();
    _useVAO = gl::useVertexArrayObjects();
    if (_useVAO) {
        setupVertexArray();
    } else {
        glGenBuffers(1, &_vertexBuffer);
        uploadBuffers();
    }
    markAllDirty();
    return true;
}

// Records the vertex layout and index buffer in a vertex array object, so that a draw needs only
// to bind that object. The array must be bound before the attributes are set, and the vertex
// buffer before the layout, because each attribute pointer captures the buffer bound at that
// moment.
void TextureAtlas::setupVertexArray() {
    using namespace texture_atlas_detail;
    const sim::GLExtensionFunctions* ext = gl::extensions();
    ext->genVertexArrays(1, &_vao);
    glstate::bindVertexArray(_vao);

    glGenBuffers(1, &_vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(_capacity) * kQuadBytes), _quads, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    gl::setColorTexVertexLayout();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);

    // The vertex array is unbound first: the element buffer binding belongs to it, so clearing
    // that binding while it was bound would detach its indices.
    glstate::bindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Respecifies the buffer at the current capacity under the same name, so a vertex array made
// earlier still refers to it.
void TextureAtlas::uploadBuffers() {
    using namespace texture_atlas_detail;
    glstate::bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(_capacity) * kQuadBytes), _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// No quads become dirty, because the texture is looked up at draw time and is not part of the
// vertex data.
void TextureAtlas::setTexture(Texture2D* texture) {
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
}

// Keeps one covering run instead of a list: marking [2, 3) and then [7, 9) gives [2, 9), so quads
// 3 to 6 are sent as well. An empty old run is replaced, not merged, or its 0 would drag the start
// down to the first quad. An empty new run sets only the flag.
void TextureAtlas::markDirty(int64_t begin, int64_t end) {
    if (begin < end) {
        if (_dirtyBegin >= _dirtyEnd) {
            _dirtyBegin = begin;
            _dirtyEnd = end;
        } else {
            _dirtyBegin = std::min(_dirtyBegin, begin);
            _dirtyEnd = std::max(_dirtyEnd, end);
        }
    }
    _dirty = true;
}

// The marking happens at this call, not at the later writes. After a draw has cleared the dirty
// run, call this again before writing more; the pointer also goes stale when the capacity changes.
ColorTexQuad* TextureAtlas::editQuads() {
    markAllDirty();
    return _quads;
}

void TextureAtlas::setQuadAt(const ColorTexQuad& quad, int64_t index) {
    _quads[index] = quad;
    // Writing past the end extends the count over the gap: with 3 quads, setting index 5 makes 6,
    // and slots 3 and 4 are counted with whatever they hold.
    if (index + 1 > _totalQuads) _totalQuads = index + 1;
    markDirty(index, index + 1);
}

// Opens a gap by moving the tail up one slot. With 4 quads and index 1, the count becomes 5, after
// is 3, and quads 1 to 3 move to 2 to 4. An index equal to the old count appends without moving
// anything.
void TextureAtlas::insertQuadAt(const ColorTexQuad& quad, int64_t index) {
    ++_totalQuads;
    const int64_t after = _totalQuads - 1 - index;
    if (after > 0) std::memmove(_quads + index + 1, _quads + index, size_t(after) * sizeof(ColorTexQuad));
    _quads[index] = quad;
    markDirty(index, _totalQuads);
}

// Closes the gap by moving the tail down. Removing index 1 of 5 moves 3 quads and marks [1, 4);
// removing the last moves none and leaves the run unwidened.
void TextureAtlas::removeQuadAt(int64_t index) {
    const int64_t after = _totalQuads - 1 - index;
    if (after > 0) std::memmove(_quads + index, _quads + index + 1, size_t(after) * sizeof(ColorTexQuad));
    --_totalQuads;
    markDirty(index, _totalQuads);
}

// With 10 quads, removing 3 from index 2 moves quads 5 to 9 down to 2 to 6, leaving 7.
void TextureAtlas::removeQuadRange(int64_t start, int64_t amount) {
    const int64_t after = _totalQuads - (start + amount);
    if (after > 0)
        std::memmove(_quads + start, _quads + start + amount, size_t(after) * sizeof(ColorTexQuad));
    _totalQuads -= amount;
    markDirty(start, _totalQuads);
}

// Resizes while keeping the quads that still fit; shrinking below the count drops those at the
// end.
bool TextureAtlas::setCapacity(int64_t newCapacity) {
    using namespace texture_atlas_detail;
    if (newCapacity == _capacity) return true;
    if (newCapacity < 0 || newCapacity > MAX_QUADS) {
        printLog("TextureAtlas: a capacity of %lld quads is outside 0 to %lld",
                 static_cast<long long>(newCapacity), static_cast<long long>(MAX_QUADS));
        return false;
    }
    const int64_t oldCapacity = _capacity;
    if (_totalQuads > newCapacity) _totalQuads = newCapacity;

    // realloc of 0 bytes may free the block and answer null; keep at least one byte.
    const size_t quadBytes = size_t(newCapacity) * kQuadBytes;
    auto* quads = static_cast<ColorTexQuad*>(std::realloc(_quads, quadBytes ? quadBytes : 1));
    // A failed realloc leaves the old block allocated, so it is freed here and the atlas ends up
    // empty, with capacity 0.
    if (!quads) {
        freeArrays();
        _capacity = 0;
        _totalQuads = 0;
        printLog("TextureAtlas: out of memory resizing to %lld quads", static_cast<long long>(newCapacity));
        return false;
    }
    _quads = quads;
    // realloc leaves the added bytes undefined. Growing from 8 to 12 clears quads 8 to 11.
    if (newCapacity > oldCapacity) {
        std::memset(static_cast<void*>(_quads + oldCapacity), 0,
                    size_t(newCapacity - oldCapacity) * kQuadBytes);
    }
    _capacity = newCapacity;
    // New storage for the new size, once per change of capacity; draws update it in place.
    uploadBuffers();
    markAllDirty();
    return true;
}

// newIndex is where the run starts once moved. For A B C D E, moving 2 quads from 3 to 1 rotates
// [1, 5) around 3 and gives A D E B C. Moving 2 from 0 to 3 rotates [0, 5) around 2 and gives C D
// E A B. Only the span covering both places is marked.
void TextureAtlas::moveQuadRange(int64_t oldIndex, int64_t amount, int64_t newIndex) {
    if (oldIndex == newIndex || amount <= 0) return;
    // Rotated in place: reordering sprites needs no scratch copy of the run.
    if (newIndex < oldIndex) {
        std::rotate(_quads + newIndex, _quads + oldIndex, _quads + oldIndex + amount);
    } else {
        std::rotate(_quads + oldIndex, _quads + oldIndex + amount, _quads + newIndex + amount);
    }
    markDirty(std::min(oldIndex, newIndex), std::max(oldIndex, newIndex) + amount);
}

void TextureAtlas::shiftQuadsFrom(int64_t oldIndex, int64_t newIndex) {
    const int64_t amount = _totalQuads - oldIndex;
    if (amount <= 0 || oldIndex == newIndex) return;
    // The two runs may overlap, which memmove allows and memcpy does not. The quad count is left
    // as it was.
    std::memmove(_quads + newIndex, _quads + oldIndex, size_t(amount) * sizeof(ColorTexQuad));
}

void TextureAtlas::zeroQuads(int64_t start, int64_t amount) {
    if (amount <= 0) return;
    std::memset(static_cast<void*>(_quads + start), 0, size_t(amount) * sizeof(ColorTexQuad));
}

// Writes the dirty run, cut to the quad count, into the bound array buffer, whose storage already
// has the capacity's size. Quads past the count are not drawn, so they are not sent.
void TextureAtlas::uploadDirtyQuads() {
    using namespace texture_atlas_detail;
    const int64_t begin = std::max<int64_t>(_dirtyBegin, 0);
    // With a dirty run of [0, 100) and 30 quads, only quads 0 to 29 are written.
    const int64_t end = std::min(_dirtyEnd, _totalQuads);
    if (begin < end) {
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(begin) * kQuadBytes),
                        GLsizeiptr(size_t(end - begin) * kQuadBytes), _quads + begin);
    }
    _dirtyBegin = _dirtyEnd = 0;
    _dirty = false;
}

// Sends pending edits, then draws the run in one call. The range is checked against the capacity,
// which sizes the buffer, not against the quad count.
void TextureAtlas::drawQuadRange(int64_t numberOfQuads, int64_t start) {
    using namespace texture_atlas_detail;
    if (numberOfQuads <= 0 || !_quads) return;
    // GL would read indices past the end of the index buffer.
    if (start < 0 || start + numberOfQuads > _capacity) {
        printLog("TextureAtlas: quads %lld to %lld are outside the capacity of %lld",
                 static_cast<long long>(start), static_cast<long long>(start + numberOfQuads - 1),
                 static_cast<long long>(_capacity));
        return;
    }

    glstate::bindTexture(_texture ? _texture->getName() : 0);

    // With an element buffer bound, GL takes this pointer as a byte offset into it: start 10
    // becomes 120.
    const GLvoid* firstIndex = reinterpret_cast<const GLvoid*>(size_t(start) * kIndexBytesPerQuad);
    const GLsizei indexCount = GLsizei(numberOfQuads * 6);
    if (_useVAO) {
        if (_dirty) {
            // The vertex array already knows its vertex buffer, so the array buffer is bound only
            // for the upload.
            glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
            uploadDirtyQuads();
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        glstate::bindVertexArray(_vao);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        glstate::bindVertexArray(0);
    } else {
        // Without a vertex array the buffer is needed even when clean, since the layout set below
        // captures the current binding.
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        if (_dirty) uploadDirtyQuads();
        glstate::setVertexAttribMask(glstate::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        gl::setColorTexVertexLayout();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    Director* director = Director::getInstance();
    if (Renderer* renderer = director ? director->getRenderer() : nullptr) {
        renderer->addDrawStats(1, indexCount);
    }
}

}  // namespace bolt
