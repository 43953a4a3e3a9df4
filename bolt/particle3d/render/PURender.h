#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bolt/foundation/math/Vec2.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/foundation/math/Vec4.h"
#include "bolt/particle3d/core/Particle3DRender.h"

namespace bolt {

class GLProgramState;
class IndexBuffer;
class MeshCommand;
class PUParticle3D;
class Texture2D;
class VertexBuffer;

// The program state of the particle vertex layout (PUParticle3DEntityRender::Vertex) over the
// colour program, or over the texture program with the texture when the file loads through the
// director's texture cache (written to `texture`, which stays untouched otherwise). Retained for
// the caller; null only when the program cache lacks the program.
GLProgramState* createParticleProgramState(const std::string& textureFile, Texture2D** texture);

// The base of every render of a scripted particle system: the script type that made it, whether it
// turns its particles itself, and the hooks through which a technique prepares, feeds and copies it.
class PURender : public Particle3DRender {
public:
    ~PURender() override;

    virtual void prepare() {}
    virtual void unprepare() {}
    // Whether what prepare made includes nodes in the scene (a ribbon render's, in the system's
    // parent): they have to leave while the tree is whole, since their removal runs their handlers.
    virtual bool hasNodesInScene() const { return false; }
    // unprepare for a technique being destroyed, where no handler may run: nodes in the scene are
    // only let go of. The same as unprepare for a render without such nodes.
    virtual void unprepareWithoutHandlers() { unprepare(); }
    virtual void updateParticle(PUParticle3D* particle, float deltaTime, bool firstParticle);

    // A new render of the same class with the same settings.
    virtual PURender* clone() = 0;
    // Settings only: the system pointer, visibility, scale, the depth flags (through the target's
    // setters, so a render keeping them in a draw command stays consistent) and the render type.
    virtual void copyAttributesTo(PURender* render);

    const std::string& getRenderType() const { return _renderType; }
    void setRenderType(const std::string& type) { _renderType = type; }
    bool isRotatesAutomatically() const { return _rotatesAutomatically; }

protected:
    PURender() = default;

    // Renders that hang data on particles (renderData) and free it while particles live on: every
    // particle of the system's pools that points at one of `data` is cleared, so none keeps a
    // pointer to freed data.
    static void forgetRenderData(ParticleSystem3D* system, std::vector<void*> data);

    // When false, the technique applies its rotation offset to particle positions itself.
    bool _rotatesAutomatically = false;
    std::string _renderType;
};

// The base of the renders that turn the whole population into indexed triangle meshes: vertex
// layout, shader choice, texture, GPU buffers made once at the first draw, and the mesh commands
// they submit per frame. Vertex numbers are 16-bit, so the population is drawn in batches of at most
// 65536 vertices, each with its own buffers and command: one batch, one command, whenever the
// particles fit (16384 quads, 8192 boxes, 226 default spheres).
class PUParticle3DEntityRender : public PURender {
public:
    // 36 bytes, tightly packed, the layout the program state maps.
    struct Vertex {
        Vec3 position;
        Vec2 uv;
        Vec4 color;
    };

    // Vertices one batch can number with 16-bit indices.
    static constexpr uint32_t kMaxVerticesPerBatch = 65536;
    // Batches one render makes at most: particles past them (a quota far beyond any effect's) are
    // not drawn.
    static constexpr uint32_t kMaxBatches = 16;

    ~PUParticle3DEntityRender() override;

    void setDepthTest(bool enable) override;
    void setDepthWrite(bool enable) override;

    // The first batch's command, made with the render; the others copy its state.
    MeshCommand* getMeshCommand() const { return _meshCommand; }
    Texture2D* getTexture() const { return _texture; }
    const std::string& getTextureFile() const { return _textureFile; }
    GLProgramState* getProgramState() const { return _programState; }
    // The first batch's buffers; null before the first draw.
    VertexBuffer* getVertexBuffer() const { return _batches.empty() ? nullptr : _batches[0].vertexBuffer; }
    IndexBuffer* getIndexBuffer() const { return _batches.empty() ? nullptr : _batches[0].indexBuffer; }
    // Particles the GPU buffers hold together; 0 before the first draw.
    uint32_t getBufferParticles() const { return _bufferParticles; }
    size_t getBatchCount() const { return _batches.size(); }
    const std::vector<Vertex>& getVertices() const { return _vertices; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }

protected:
    PUParticle3DEntityRender() = default;

    // The colour program, or the texture program with the texture when the file loads; the program
    // state with the vertex layout; the mesh command with its depth and culling state. Always true.
    bool initRenderState(const std::string& textureFile);

    // Makes the GPU buffers at the first draw, sized for the quota then in force, and reserves the
    // CPU copies to match: the only allocation of the copies. Returns how many particles the buffers
    // hold; 0 when a buffer could not be made (the frame is skipped and the next draw tries again).
    uint32_t ensureBuffers(uint32_t quota, uint32_t verticesPerParticle, uint32_t indicesPerParticle);
    // Sets the CPU copies to exactly this many particles' worth, within the reserved storage.
    void sizeCopies(uint32_t particles);
    // The first draw of the renders whose indices never change: the copies sized for every slot
    // and the index pattern of each slot written once, numbered inside its batch.
    void fillIndexPatternOnce(const uint16_t* pattern);
    // The 16-bit number, inside its batch, of the first vertex of a particle slot.
    uint16_t firstVertexOf(uint32_t slot) const {
        return static_cast<uint16_t>((slot % _particlesPerBatch) * _verticesPerParticle);
    }
    // Uploads each batch's share of the first `particles` slots of the CPU copies and queues its
    // command with the system's blend function, drawn as 3D.
    void submit(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system, uint32_t particles);
    // On every batch's command.
    void enableFaceCulling(bool enable);

    // One vertex buffer, index buffer and command; the first batch's command is _meshCommand.
    struct Batch {
        VertexBuffer* vertexBuffer = nullptr;
        IndexBuffer* indexBuffer = nullptr;
        MeshCommand* command = nullptr;
    };

    MeshCommand* _meshCommand = nullptr;
    Texture2D* _texture = nullptr;  // kept by the texture cache
    GLProgramState* _programState = nullptr;
    std::vector<Batch> _batches;
    std::vector<Vertex> _vertices;
    std::vector<uint16_t> _indices;
    std::string _textureFile;
    uint32_t _bufferParticles = 0;
    uint32_t _particlesPerBatch = 1;
    uint32_t _verticesPerParticle = 0;
    uint32_t _indicesPerParticle = 0;

private:
    void releaseBatches();
};

}  // namespace bolt
