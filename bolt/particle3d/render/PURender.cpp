/*
 * Holds what the particle renders share: copying of settings, clearing of per-particle render data
 * and, for renders that build geometry, the program state, buffers and mesh commands. Such a
 * render calls initRenderState once when created. Each draw then calls ensureBuffers, sizes and
 * fills the CPU copies of vertices and indices, and ends with submit, which uploads them and
 * queues the commands. Geometry is split into batches because the indices are 16 bits wide, and
 * the first batch borrows the command made at creation.
 */
#include "bolt/particle3d/render/PURender.h"

#include <algorithm>
#include <cstddef>

#include "bolt/director/Director.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/core/ParticleSystem3D.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/VertexBuffer.h"
#include "bolt/renderer/commands/MeshCommand.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"

namespace bolt {

namespace pu_render_detail {

// Position, texture coordinate and colour take 12 + 8 + 16 bytes, which leaves no room for
// padding. Adding, widening or reordering a field stops the build here.
static_assert(sizeof(PUParticle3DEntityRender::Vertex) == 36,
              "the program state maps a packed 36-byte vertex");
static_assert(offsetof(PUParticle3DEntityRender::Vertex, uv) == 12, "texture coordinate at byte 12");
static_assert(offsetof(PUParticle3DEntityRender::Vertex, color) == 20, "colour at byte 20");

// Draw as a 3D command: sorted by the visiting camera's depth of the transform.
constexpr uint32_t kMeshCommand3D = 8;

}  // namespace pu_render_detail

PURender::~PURender() = default;

void PURender::updateParticle(PUParticle3D* /*particle*/, float /*deltaTime*/, bool /*firstParticle*/) {}

// Copies settings only, not buffers or commands. The depth flags go through the virtual setters so
// that a target which already has mesh commands passes the values on to them.
void PURender::copyAttributesTo(PURender* render) {
    if (!render || render == this) return;
    render->_particleSystem = _particleSystem;
    render->_isVisible = _isVisible;
    render->_rendererScale = _rendererScale;
    render->setDepthTest(_depthTest);
    render->setDepthWrite(_depthWrite);
    render->_renderType = _renderType;
}

// Nulls the render data pointer of each particle that refers to an entry of data. The entries are
// only compared as addresses, never followed. The list is taken by value because it is sorted
// here, which lets each particle be checked by binary search. A system of another type is left
// untouched.
void PURender::forgetRenderData(ParticleSystem3D* system, std::vector<void*> data) {
    auto* technique = dynamic_cast<PUParticleSystem3D*>(system);
    if (!technique || data.empty()) return;
    std::sort(data.begin(), data.end());
    const auto forget = [&data](const ParticlePool& pool) {
        // Free particles are searched too: one of them may still hold a pointer from its last life
        // and would bring it back when reused.
        for (const ParticlePool::ParticleList* list :
             {&pool.getActiveParticleList(), &pool.getFreeParticleList()}) {
            for (Particle3D* base : *list) {
                auto* particle = static_cast<PUParticle3D*>(base);
                if (std::binary_search(data.begin(), data.end(), particle->renderData))
                    particle->renderData = nullptr;
            }
        }
    };
    forget(technique->getParticlePool());
    // Emitted emitters and systems live in pools of their own, one per map entry, which the main
    // pool does not cover.
    for (const auto& entry : technique->getEmittedEmitterParticlePool()) forget(entry.second);
    for (const auto& entry : technique->getEmittedSystemParticlePool()) forget(entry.second);
}

PUParticle3DEntityRender::~PUParticle3DEntityRender() {
    // Must run before the command is deleted: it compares each batch's command with _meshCommand
    // to avoid deleting the shared one twice.
    releaseBatches();
    delete _meshCommand;
    if (_programState) _programState->release();
}

// Also copes with a batch whose buffers were only partly created. Afterwards the batch list is
// empty, which is the state in which ensureBuffers builds from scratch.
void PUParticle3DEntityRender::releaseBatches() {
    for (Batch& batch : _batches) {
        if (batch.vertexBuffer) batch.vertexBuffer->release();
        if (batch.indexBuffer) batch.indexBuffer->release();
        if (batch.command != _meshCommand) delete batch.command;
    }
    _batches.clear();
    _bufferParticles = 0;
}

void PUParticle3DEntityRender::setDepthTest(bool enable) {
    // The base keeps the value for batches created later, while the lines below update the
    // commands that exist now. Before initRenderState there are none, and only the stored value
    // changes.
    PURender::setDepthTest(enable);
    if (_meshCommand) _meshCommand->enableDepthTest(enable);
    for (Batch& batch : _batches) batch.command->enableDepthTest(enable);
}

void PUParticle3DEntityRender::setDepthWrite(bool enable) {
    PURender::setDepthWrite(enable);
    if (_meshCommand) _meshCommand->forceDepthWrite(enable);
    for (Batch& batch : _batches) batch.command->forceDepthWrite(enable);
}

// No field stores this setting: _meshCommand itself carries it, and ensureBuffers copies it from
// there to further batches. A call made before that command exists has no effect.
void PUParticle3DEntityRender::enableFaceCulling(bool enable) {
    if (_meshCommand) _meshCommand->enableFaceCulling(enable);
    for (Batch& batch : _batches) batch.command->enableFaceCulling(enable);
}

// Returns a state that the caller owns one reference to and must release, or null. The texture
// pointer is written only when an image was loaded, so the caller has to set it to null
// beforehand.
GLProgramState* createParticleProgramState(const std::string& textureFile, Texture2D** texture) {
    GLProgramCache* programs = GLProgramCache::getInstance();
    GLProgram* program = programs->getGLProgram(GLProgram::SHADER_3D_PARTICLE_COLOR);
    Director* director = Director::getInstance();
    TextureCache* textures = director ? director->getTextureCache() : nullptr;
    if (!textureFile.empty() && textures) {
        if (Texture2D* loaded = textures->addImage(textureFile)) {
            *texture = loaded;
            // The textured program is chosen only once the image is there; with an empty name or a
            // failed load the colour program stays.
            program = programs->getGLProgram(GLProgram::SHADER_3D_PARTICLE_TEXTURE);
        }
    }
    GLProgramState* state = GLProgramState::create(program);
    if (!state) return nullptr;
    state->retain();
    using Vertex = PUParticle3DEntityRender::Vertex;
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    state->setVertexAttribOffset("a_position", 3, GL_FLOAT, GL_FALSE, stride, offsetof(Vertex, position));
    state->setVertexAttribOffset("a_texCoord", 2, GL_FLOAT, GL_FALSE, stride, offsetof(Vertex, uv));
    state->setVertexAttribOffset("a_color", 4, GL_FLOAT, GL_FALSE, stride, offsetof(Vertex, color));
    return state;
}

bool PUParticle3DEntityRender::initRenderState(const std::string& textureFile) {
    _programState = createParticleProgramState(textureFile, &_texture);
    // The name is kept only for a loaded image, so a clone of a render whose image failed is
    // created untextured without trying the file again.
    if (_texture) _textureFile = textureFile;
    _meshCommand = new MeshCommand();
    _meshCommand->setTransparency(true);
    _meshCommand->enableDepthTest(_depthTest);
    _meshCommand->forceDepthWrite(_depthWrite);
    _meshCommand->setCulledFace(GL_BACK);
    _meshCommand->enableFaceCulling(true);
    return true;
}

// Creates the GPU buffers on the first successful call and returns how many particles they hold,
// or 0 on failure. Later calls return the same number whatever their arguments, so a grown quota
// has no effect.
uint32_t PUParticle3DEntityRender::ensureBuffers(uint32_t quota, uint32_t verticesPerParticle,
                                                 uint32_t indicesPerParticle) {
    if (!_batches.empty()) return _bufferParticles;
    if (quota == 0 || verticesPerParticle == 0 || verticesPerParticle > kMaxVerticesPerBatch) return 0;
    const uint32_t perBatch = kMaxVerticesPerBatch / verticesPerParticle;
    const uint32_t particles = std::min(quota, perBatch * kMaxBatches);
    // Rounds up. If a batch had room for 250 particles, 600 would need (600 + 249) / 250 = 3
    // batches, holding 250, 250 and 100.
    const uint32_t batchCount = (particles + perBatch - 1) / perBatch;
    for (uint32_t b = 0; b < batchCount; ++b) {
        const uint32_t inBatch = std::min(perBatch, particles - b * perBatch);
        Batch batch;
        batch.vertexBuffer =
            VertexBuffer::create(static_cast<int32_t>(sizeof(Vertex)),
                                 static_cast<int32_t>(inBatch * verticesPerParticle), GL_STATIC_DRAW);
        batch.indexBuffer =
            IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16,
                                static_cast<int32_t>(inBatch * indicesPerParticle), GL_STATIC_DRAW);
        if (batch.vertexBuffer) batch.vertexBuffer->retain();
        if (batch.indexBuffer) batch.indexBuffer->retain();
        if (b == 0) {
            // Borrowed, not owned by the batch; the other batches own their commands.
            batch.command = _meshCommand;
        } else {
            batch.command = new MeshCommand();
            batch.command->setTransparency(true);
            batch.command->enableDepthTest(_depthTest);
            batch.command->forceDepthWrite(_depthWrite);
            batch.command->setCulledFace(_meshCommand->getCulledFace());
            batch.command->enableFaceCulling(_meshCommand->isFaceCullingEnabled());
        }
        // Stored before the check so that, if just one of the two buffers was made, releaseBatches
        // finds and releases it. The emptied list lets the next draw try again.
        _batches.push_back(batch);
        if (!batch.vertexBuffer || !batch.indexBuffer) {
            releaseBatches();
            return 0;
        }
    }
    _bufferParticles = particles;
    _particlesPerBatch = perBatch;
    _verticesPerParticle = verticesPerParticle;
    _indicesPerParticle = indicesPerParticle;
    // Reserving the full capacity once lets the copies grow and shrink with the number of
    // particles without allocating again.
    _vertices.reserve(static_cast<size_t>(particles) * verticesPerParticle);
    _indices.reserve(static_cast<size_t>(particles) * indicesPerParticle);
    return _bufferParticles;
}

// Relies on the per-particle counts stored by ensureBuffers, so that call has to come first.
void PUParticle3DEntityRender::sizeCopies(uint32_t particles) {
    _vertices.resize(static_cast<size_t>(particles) * _verticesPerParticle);
    _indices.resize(static_cast<size_t>(particles) * _indicesPerParticle);
}

void PUParticle3DEntityRender::fillIndexPatternOnce(const uint16_t* pattern) {
    // The array's size serves as the mark that the pattern is in place. Shrinking the indices with
    // sizeCopies clears that mark, and the next call writes every slot again.
    if (_indices.size() == static_cast<size_t>(_bufferParticles) * _indicesPerParticle) return;
    sizeCopies(_bufferParticles);
    for (uint32_t slot = 0; slot < _bufferParticles; ++slot) {
        const uint16_t first = firstVertexOf(slot);
        uint16_t* out = &_indices[static_cast<size_t>(slot) * _indicesPerParticle];
        // Pattern entries count from the particle's own first vertex: where that is 8, the entries
        // 0, 1, 3 become 8, 9, 11. The pattern must hold one entry per index of a particle.
        for (uint32_t i = 0; i < _indicesPerParticle; ++i) out[i] = static_cast<uint16_t>(first + pattern[i]);
    }
}

void PUParticle3DEntityRender::submit(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system,
                                      uint32_t particles) {
    if (particles == 0 || !_programState || _verticesPerParticle == 0) return;
    // Limits the count to whole particles present in both copies, so the uploads below cannot read
    // past their ends.
    particles = std::min(particles, static_cast<uint32_t>(_vertices.size() / _verticesPerParticle));
    if (_indicesPerParticle)
        particles = std::min(particles, static_cast<uint32_t>(_indices.size() / _indicesPerParticle));
    const GLuint textureName = _texture ? _texture->getName() : 0;
    for (size_t b = 0; b < _batches.size(); ++b) {
        const uint32_t first = static_cast<uint32_t>(b) * _particlesPerBatch;
        // Batches beyond the last particle are neither uploaded nor queued, so their old contents
        // are not drawn.
        if (first >= particles) break;
        // With 250 per batch and 600 particles, the third batch starts at 500 and takes the
        // remaining 100.
        const uint32_t count = std::min(_particlesPerBatch, particles - first);
        Batch& batch = _batches[b];
        batch.vertexBuffer->uploadVertices(&_vertices[static_cast<size_t>(first) * _verticesPerParticle],
                                           static_cast<int32_t>(count * _verticesPerParticle), 0);
        batch.indexBuffer->uploadIndices(&_indices[static_cast<size_t>(first) * _indicesPerParticle],
                                         static_cast<int32_t>(count * _indicesPerParticle), 0);
        batch.command->init(
            0.0f, textureName, _programState, system->getBlendFunc(), batch.vertexBuffer->getBufferName(),
            batch.indexBuffer->getBufferName(), GL_TRIANGLES, GL_UNSIGNED_SHORT,
            static_cast<ssize_t>(count * _indicesPerParticle), transform, pu_render_detail::kMeshCommand3D);
        batch.command->setTransparency(true);
        // The queue receives a pointer to the batch's own command. One command shared by all
        // batches would be overwritten by the next init.
        renderer->queueCommand(batch.command);
    }
}

}  // namespace bolt
