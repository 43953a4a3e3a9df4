/*
 * Turns live particles into textured, coloured squares for the renderer. The base class's update
 * passes particles one by one to writeParticleQuad, which fills in corners and colours; postStep
 * then copies the quads to the vertex buffer, and draw queues as many as the last update wrote.
 * Texture coordinates are written separately, over the whole capacity, when the texture or the
 * storage changes. An unbatched system owns its quads, indices and GL buffers, while a batched one
 * writes into its range of the batch node's atlas, found through batchRange. A change of capacity
 * or of batch membership therefore has to carry the quad storage along with the records.
 */
#include "bolt/effects/particles/ParticleSystemQuad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "bolt/director/Configuration.h"
#include "bolt/director/Director.h"
#include "bolt/effects/particles/ParticleBatchNode.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "sim/GLSurface.h"

namespace bolt {

namespace particle_quad_detail {

constexpr size_t kQuadBytes = sizeof(ColorTexQuad);

// Colours grow by their delta without a clamp and may leave 0..1 near the end of a life (or far,
// from a list's extreme settings): the byte is clamped rather than wrapped.
inline GLubyte colorByte(float value) {
    // Written as a negated comparison so that NaN also ends here: converting NaN to an integer
    // type is undefined behaviour.
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    // The fraction is dropped: a channel of 0.5 arrives as 127.5 and becomes 127, while one that
    // has grown to 1.2 arrives as 306 and was already cut to 255 above.
    return static_cast<GLubyte>(value);
}

bool useVertexArrayObjects() {
    Configuration* configuration = Configuration::getInstance();
    // Both tests are needed: createBuffersWithVertexArray calls through the extension table
    // without checking it for null.
    return configuration && configuration->hasVertexArrayObjects() && gl::extensions();
}

}  // namespace particle_quad_detail

// ---- creation ----

ParticleSystemQuad* ParticleSystemQuad::create() {
    // The nothrow form gives null when memory runs out, and autoreleasedOrNull turns that into a
    // null result without calling init.
    return autoreleasedOrNull(new (std::nothrow) ParticleSystemQuad(),
                              [](ParticleSystemQuad* s) { return s->init(); });
}

// Null when the list cannot be read or is refused. The base class reads the settings and calls the
// virtual initWithCapacity, so quads and buffers are built here before the texture is set.
ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
    return autoreleasedOrNull(new (std::nothrow) ParticleSystemQuad(),
                              [&](ParticleSystemQuad* s) { return s->initFromFile(plistFile); });
}

// Without a file there is no folder to resolve against, so a texture name in the dictionary is
// used as it stands.
ParticleSystemQuad* ParticleSystemQuad::create(const ValueMap& dictionary) {
    return autoreleasedOrNull(new (std::nothrow) ParticleSystemQuad(),
                              [&](ParticleSystemQuad* s) { return s->initFromDictionary(dictionary); });
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles) {
    return autoreleasedOrNull(new (std::nothrow) ParticleSystemQuad(),
                              [&](ParticleSystemQuad* s) { return s->initWithCapacity(numberOfParticles); });
}

ParticleSystemQuad::~ParticleSystemQuad() {
    // A batched system has nothing to delete, since setBatchNode dropped its buffers on joining.
    if (!_batchNode) deleteBuffers();
}

std::string ParticleSystemQuad::getDescription() const {
    // The fixed text takes 49 characters and two ints at most 11 each, so the result fits with its
    // terminator.
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag,
                  _totalParticles);
    return buffer;
}

// Can run again on a live system, for instance when a second property list is read into it, so
// both branches replace existing storage instead of assuming there is none.
bool ParticleSystemQuad::initWithCapacity(int numberOfParticles) {
    if (_batchNode) {
        // Batched, the quads stay in the batch atlas: the system's range is resized there instead.
        const int oldTotal = _totalParticles;
        // Room is reserved before the base class changes anything, so a refusal leaves the records
        // and the total as they were. Going from 100 to 150 particles asks for 50 more quads.
        if (numberOfParticles > oldTotal && !_batchNode->reserveQuads(numberOfParticles - oldTotal))
            return false;
        if (!ParticleSystem::initWithCapacity(numberOfParticles)) return false;
        // By now _totalParticles holds the new count, so the batch node has to be told the old
        // length of the range.
        if (numberOfParticles != oldTotal) _batchNode->resizeSystemRange(this, oldTotal);
        refreshTexCoords();
        return true;
    }
    if (!ParticleSystem::initWithCapacity(numberOfParticles)) return false;
    // Must follow the base call, because the arrays and buffers are sized from _totalParticles.
    // The index pattern in turn has to be filled before the buffers are created, since creation
    // uploads it.
    if (!allocateQuadStorage()) return false;
    fillIndexPattern();
    createBuffersForDevice();
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

// ---- storage and buffers ----

bool ParticleSystemQuad::allocateQuadStorage() {
    // The old arrays go first, so old and new are not held in memory together; the price is that a
    // failure leaves the system with no quads at all.
    _quads.reset();
    _indices.reset();
    const size_t count = static_cast<size_t>(std::max(0, _totalParticles));
    // The trailing parentheses zero the quads: a slot not yet written is a square of no size and
    // draws nothing.
    _quads.reset(new (std::nothrow) ColorTexQuad[count]());
    _indices.reset(new (std::nothrow) uint16_t[count * 6]());
    if (count > 0 && (!_quads || !_indices)) {
        // One array without the other is of no use, so both are dropped. The null _quads is what
        // draw and postStep test for.
        _quads.reset();
        _indices.reset();
        return false;
    }
    return true;
}

void ParticleSystemQuad::fillIndexPattern() {
    // Quads past the 16-bit range wrap round here: only the renderer's quad store draws them, and it
    // splits long runs itself.
    for (int i = 0; i < _totalParticles; ++i) {
        // Six indices make two triangles that share the edge between corners 1 and 2. Quad 0 gets
        // 0, 1, 2, 3, 2, 1 and quad 1 gets 4, 5, 6, 7, 6, 5. The first to wrap is quad 16384,
        // whose first corner would be 65536 and is stored as 0.
        const int i6 = i * 6;
        const int i4 = i * 4;
        _indices[i6 + 0] = static_cast<uint16_t>(i4 + 0);
        _indices[i6 + 1] = static_cast<uint16_t>(i4 + 1);
        _indices[i6 + 2] = static_cast<uint16_t>(i4 + 2);
        _indices[i6 + 3] = static_cast<uint16_t>(i4 + 3);
        _indices[i6 + 4] = static_cast<uint16_t>(i4 + 2);
        _indices[i6 + 5] = static_cast<uint16_t>(i4 + 1);
    }
}

void ParticleSystemQuad::deleteBuffers() {
    // GL ignores a zero name in this call, so a pair with only one buffer made is handled too.
    // Zeroing the names afterwards makes a repeated call harmless.
    if (_buffersVBO[0] || _buffersVBO[1]) glDeleteBuffers(2, _buffersVBO);
    _buffersVBO[0] = _buffersVBO[1] = 0;
    if (_VAOname) {
        if (const sim::GLExtensionFunctions* ext = gl::extensions()) ext->deleteVertexArrays(1, &_VAOname);
        // GL falls back to array zero when the bound one is deleted; binding zero through glstate
        // keeps its view in step, which matters because GL may hand out the same name again.
        glstate::bindVertexArray(0);
        _VAOname = 0;
    }
}

void ParticleSystemQuad::createBuffersWithVertexArray() {
    using particle_quad_detail::kQuadBytes;
    // Old names are released first, so this can be called again after a change of capacity without
    // leaking buffers.
    deleteBuffers();
    const sim::GLExtensionFunctions* ext = gl::extensions();
    glstate::bindVertexArray(0);
    ext->genVertexArrays(1, &_VAOname);
    glstate::bindVertexArray(_VAOname);
    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(_totalParticles) * kQuadBytes), _quads.get(),
                 GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    // The vertex buffer must still be bound here: GL's attribute pointers remember the buffer that
    // is bound when they are set.
    gl::setColorTexVertexLayout();
    // The element buffer binding is part of the vertex array's own state, so it is made while the
    // array is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size_t(_totalParticles) * 6 * sizeof(uint16_t)),
                 _indices.get(), GL_STATIC_DRAW);
    // The vertex array is unbound before the element buffer. In the other order, binding element
    // buffer zero would be recorded in the array and it would lose its indices.
    glstate::bindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The variant for devices without vertex arrays: it only fills the two buffers, as there is no
// object to keep an attribute layout in.
void ParticleSystemQuad::createBuffers() {
    using particle_quad_detail::kQuadBytes;
    deleteBuffers();
    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(_totalParticles) * kQuadBytes), _quads.get(),
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size_t(_totalParticles) * 6 * sizeof(uint16_t)),
                 _indices.get(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::createBuffersForDevice() {
    if (particle_quad_detail::useVertexArrayObjects()) {
        createBuffersWithVertexArray();
    } else {
        createBuffers();
    }
}

void ParticleSystemQuad::listenRendererRecreated(EventCustom*) {
    // The old names died with the context: forget them rather than delete them.
    _buffersVBO[0] = _buffersVBO[1] = 0;
    _VAOname = 0;
    // The quads and indices are still in main memory, so the new buffers are filled from them. A
    // batched system has no buffers to restore.
    if (!_batchNode) createBuffersForDevice();
}

// ---- per-particle output ----

void ParticleSystemQuad::writeParticleQuad(ParticleState* particle, const Vec2& newPosition) {
    using particle_quad_detail::colorByte;
    ColorTexQuad* quad;
    if (_batchNode) {
        // A record's atlasIndex counts from the start of the system's own range, not of the atlas.
        // A particle beyond the range is skipped, so it cannot overwrite a neighbouring system's
        // quads.
        int rangeSize = 0;
        ColorTexQuad* range = batchRange(&rangeSize);
        if (!range || particle->atlasIndex >= static_cast<uint32_t>(rangeSize)) return;
        quad = range + particle->atlasIndex;
    } else {
        // Unbatched, the slot is the position in the current update, not in the record, so written
        // quads lie packed from the front as draw expects.
        quad = _quads.get() + _particleIndex;
    }
    const Color4F& c = particle->color;
    const float alpha = c.a * 255.0f;
    // With _opacityModifyRGB the colour is multiplied by alpha: red 1.0 at alpha 0.5 is stored as
    // 127 instead of 255. Alpha itself is the same either way.
    const Color4B color = _opacityModifyRGB
                              ? Color4B(colorByte(c.r * c.a * 255.0f), colorByte(c.g * c.a * 255.0f),
                                        colorByte(c.b * c.a * 255.0f), colorByte(alpha))
                              : Color4B(colorByte(c.r * 255.0f), colorByte(c.g * 255.0f),
                                        colorByte(c.b * 255.0f), colorByte(alpha));
    quad->bl.colors = color;
    quad->br.colors = color;
    quad->tl.colors = color;
    quad->tr.colors = color;

    const float half = particle->size * 0.5f;
    const float x = newPosition.x;
    const float y = newPosition.y;
    // The unrotated case is split off to spare the sine and cosine for each particle.
    if (particle->rotation != 0.0f) {
        // Degrees become radians, with the sign turned because the formula below rotates
        // counterclockwise for positive angles. With size 10 and rotation 90 at the origin, the
        // top right corner (5, 5) lands on (5, -5).
        const float r = -particle->rotation * 0.017453292f;
        const float cr = std::cos(r);
        const float sr = std::sin(r);
        // Positive rotation turns the square clockwise.
        const auto place = [&](ColorTexVertex& v, float dx, float dy) {
            v.vertices.x = x + dx * cr - dy * sr;
            v.vertices.y = y + dx * sr + dy * cr;
        };
        place(quad->bl, -half, -half);
        place(quad->br, half, -half);
        place(quad->tr, half, half);
        place(quad->tl, -half, half);
    } else {
        quad->bl.vertices.x = x - half;
        quad->bl.vertices.y = y - half;
        quad->br.vertices.x = x + half;
        quad->br.vertices.y = y - half;
        quad->tl.vertices.x = x - half;
        quad->tl.vertices.y = y + half;
        quad->tr.vertices.x = x + half;
        quad->tr.vertices.y = y + half;
    }
}

void ParticleSystemQuad::postStep() {
    // Batched systems have no vertex buffer, and a failed allocation leaves no quads; neither has
    // anything to upload.
    if (!_buffersVBO[0] || !_quads) return;
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    GLsizeiptr(size_t(_totalParticles) * particle_quad_detail::kQuadBytes), _quads.get());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // The particle index counts the quads the last update wrote: particles that died since are
    // never drawn.
    if (!renderer || _particleIndex <= 0 || !_texture || !_quads) return;
    // The command is a member because its address goes into the renderer's queue and must outlive
    // this call. It is given the quad array itself, so the quads have to stay in place until the
    // queue has been worked off.
    _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, _quads.get(),
                      _particleIndex, keepModelView(transform), flags);
    renderer->queueCommand(&_quadCommand);
}

// ---- texture coordinates ----

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    if (!texture) {
        // The base version is named explicitly because an unqualified call would come straight
        // back to this override. The coordinates stay as they are until a texture is set again.
        ParticleSystem::setTexture(nullptr);
        return;
    }
    const Size size = texture->getContentSize();
    setTextureWithRect(texture, Rect(0, 0, size.width, size.height));
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect) {
    if (!texture) {
        ParticleSystem::setTexture(nullptr);
        return;
    }
    // Textures are compared by GL name, so the base class is involved only for a real change,
    // while the coordinates are rewritten every time because the rect may differ.
    if (!_texture || texture->getName() != _texture->getName()) ParticleSystem::setTexture(texture);
    setTexCoordsFromRect(rect);
}

void ParticleSystemQuad::setDisplayFrame(SpriteFrame* spriteFrame) {
    // Only the frame's texture is used, and setTexture shows it whole. If it is already the
    // current one, the coordinates are left alone too.
    if (!spriteFrame || !spriteFrame->getTexture()) return;
    if (!_texture || spriteFrame->getTexture()->getName() != _texture->getName()) {
        setTexture(spriteFrame->getTexture());
    }
}

void ParticleSystemQuad::setTexCoordsFromRect(const Rect& pointRect) {
    Director* director = Director::getInstance();
    const float scale = director ? director->getContentScaleFactor() : 1.0f;
    // The rect comes in points but the texture is measured in pixels. With a scale factor of 2,
    // the rect (16, 0, 32, 32) becomes (32, 0, 64, 64); on a 128 by 128 texture that gives left
    // 0.25, right 0.75, top 0 and bottom 0.5.
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (_texture) {
        wide = static_cast<float>(_texture->getPixelsWide());
        high = static_cast<float>(_texture->getPixelsHigh());
    }
    // Avoids a division by zero and keeps the previous coordinates.
    if (wide == 0.0f || high == 0.0f) return;
    const float left = rect.origin.x / wide;
    const float right = left + rect.size.width / wide;
    // Texture rows run downward: the upper edge of the square shows the first row of the rect.
    const float top = rect.origin.y / high;
    const float bottom = top + rect.size.height / high;

    ColorTexQuad* quads = _quads.get();
    int count = _totalParticles;
    if (_batchNode) quads = batchRange(&count);
    if (!quads) return;
    // Every quad of the capacity is covered, not just the live ones: writeParticleQuad never
    // touches coordinates, so a slot must have them before a particle first uses it.
    for (int i = 0; i < count; ++i) {
        quads[i].tl.texCoords = Tex2F(left, top);
        quads[i].tr.texCoords = Tex2F(right, top);
        quads[i].bl.texCoords = Tex2F(left, bottom);
        quads[i].br.texCoords = Tex2F(right, bottom);
    }
}

// Needed after quad storage was replaced or resized, since new quads start with zeroed
// coordinates. No sub-rect is stored, so the whole texture is used.
void ParticleSystemQuad::refreshTexCoords() {
    if (!_texture) return;
    const Size size = _texture->getContentSize();
    setTexCoordsFromRect(Rect(0, 0, size.width, size.height));
}

// ---- capacity and batch membership ----

void ParticleSystemQuad::setTotalParticles(int totalParticles) {
    // An out-of-range count is ignored without a report; a caller can compare getTotalParticles
    // afterwards.
    if (totalParticles < 0 || totalParticles > kMaxParticles) return;
    const int oldTotal = _totalParticles;
    // A batched system's range must fit in the batch atlas before anything changes.
    if (_batchNode && totalParticles > oldTotal && !_batchNode->reserveQuads(totalParticles - oldTotal))
        return;
    if (totalParticles > _allocatedParticles) {
        const size_t count = static_cast<size_t>(totalParticles);
        // The new arrays are held in locals until all of them exist, so running out of memory
        // leaves the current records and quads in use.
        std::unique_ptr<ParticleState[]> records(new (std::nothrow) ParticleState[count]());
        std::unique_ptr<ColorTexQuad[]> quads;
        std::unique_ptr<uint16_t[]> indices;
        // A batched system keeps its quads in the batch node's atlas and owns none.
        if (!_batchNode) {
            quads.reset(new (std::nothrow) ColorTexQuad[count]());
            indices.reset(new (std::nothrow) uint16_t[count * 6]());
        }
        if (!records || (!_batchNode && (!quads || !indices))) return;
        _particles = std::move(records);
        _quads = std::move(quads);
        _indices = std::move(indices);
        _allocatedParticles = totalParticles;
        _totalParticles = totalParticles;
        // The new records are zeroed and the old particles are not copied over, so none is alive.
        _particleCount = 0;
        _particleIndex = 0;
        if (!_batchNode) {
            fillIndexPattern();
            createBuffersForDevice();
        }
    } else {
        _totalParticles = totalParticles;
        if (_particleCount > _totalParticles) _particleCount = _totalParticles;
    }
    if (_batchNode) {
        // The range the system owns in the batch atlas follows its capacity (it is moved, never
        // written past) and comes back zeroed, so the records start again from quads of the range.
        if (totalParticles != oldTotal) _batchNode->resizeSystemRange(this, oldTotal);
        // The records may be new and their indices zero; without this, every particle would write
        // to the first quad of the range.
        numberRecordsForBatch();
        _particleCount = 0;
    }
    refreshTexCoords();
    // Fills the capacity in about one lifetime: 200 particles living 4 seconds give 50 per second.
    // A rate set earlier through setEmissionRate is replaced.
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    resetSystem();
}

// Finds the quads this system may write in the batch atlas, or returns null with a size of 0.
// Callers fetch it afresh for each use, because resizing a range can move it.
ColorTexQuad* ParticleSystemQuad::batchRange(int* size) {
    *size = 0;
    TextureAtlas* atlas = _batchNode ? _batchNode->getTextureAtlas() : nullptr;
    if (!atlas || _atlasIndex < 0 || _atlasIndex >= atlas->getQuadCount()) return nullptr;
    // The atlas index is also a script's to set: the range is cut to the atlas's quads.
    *size = static_cast<int>(std::min<int64_t>(_totalParticles, atlas->getQuadCount() - _atlasIndex));
    // With 100 particles at atlas index 450 of 500 quads, the size above comes to 50.
    return atlas->editQuads() + _atlasIndex;
}

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) return;
    // Only the batch node that holds the system as its child has a range of quads for it.
    if (batchNode && batchNode != _parent) return;
    ParticleBatchNode* oldBatch = _batchNode;
    // Has to come before batchRange, which looks up the atlas through _batchNode.
    ParticleSystem::setBatchNode(batchNode);
    if (batchNode && !oldBatch) {
        // Joining: the current quads move into the atlas and the own storage goes.
        int rangeSize = 0;
        ColorTexQuad* range = batchRange(&rangeSize);
        // Copying the quads keeps positions, colours and texture coordinates, so the particles
        // look the same before the next update.
        if (_quads && range) std::copy(_quads.get(), _quads.get() + rangeSize, range);
        _quads.reset();
        _indices.reset();
        deleteBuffers();
    } else if (!batchNode) {
        // Leaving: own storage again, showing the whole of the batch's texture.
        allocateQuadStorage();
        fillIndexPattern();
        if (oldBatch && oldBatch->getTexture()) setTexture(oldBatch->getTexture());
        // Comes last so that the first upload already contains the index pattern and the texture
        // coordinates written just above.
        createBuffersForDevice();
    }
}

}  // namespace bolt
