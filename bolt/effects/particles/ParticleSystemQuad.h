#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bolt/effects/particles/ParticleSystem.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/renderer/ColorTexVertex.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/commands/QuadCommand.h"

namespace bolt {

class EventCustom;
class SpriteFrame;

// The drawable particle system: every live particle becomes one textured, coloured, optionally
// rotated square. Unbatched, the squares live in the system's own quad array (mirrored into a GL
// vertex buffer) and are drawn with one quad command; as the child of a ParticleBatchNode they are
// written straight into the batch node's atlas and the system owns no buffers.
// A system without a texture simulates but draws nothing. Main thread only.
class ParticleSystemQuad : public ParticleSystem {
public:
    static ParticleSystemQuad* create();
    static ParticleSystemQuad* create(const std::string& plistFile);
    static ParticleSystemQuad* create(const ValueMap& dictionary);
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    ~ParticleSystemQuad() override;

    std::string getDescription() const override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void writeParticleQuad(ParticleState* particle, const Vec2& newPosition) override;
    void postStep() override;
    void setBatchNode(ParticleBatchNode* batchNode) override;
    // Growing reallocates the records (and, unbatched, the quads and buffers); a batched system's
    // range in the atlas is resized with it. Either way every particle is gone afterwards.
    void setTotalParticles(int totalParticles) override;
    void setTexture(Texture2D* texture) override;
    bool initWithCapacity(int numberOfParticles) override;

    // `rect` in points: the part of the texture every square shows.
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    // Shows the whole of the frame's texture (the frame's rectangle is not used).
    void setDisplayFrame(SpriteFrame* spriteFrame);
    // After the GL context was lost: makes the buffers again (the event is not read; scripts may
    // pass none).
    void listenRendererRecreated(EventCustom* event);

    // The system's own quads (null while batched), total particles of them.
    const ColorTexQuad* getQuads() const { return _quads.get(); }
    const uint16_t* getIndices() const { return _indices.get(); }
    GLuint getVertexBuffer() const { return _buffersVBO[0]; }

protected:
    ParticleSystemQuad() = default;

    bool allocateQuadStorage();
    void fillIndexPattern();
    void createBuffersWithVertexArray();
    void createBuffers();
    void createBuffersForDevice();
    void deleteBuffers();
    void setTexCoordsFromRect(const Rect& rect);
    // The system's quads in the batch atlas and how many of them there are; null when none.
    ColorTexQuad* batchRange(int* size);
    void refreshTexCoords();

    std::unique_ptr<ColorTexQuad[]> _quads;
    std::unique_ptr<uint16_t[]> _indices;
    GLuint _VAOname = 0;
    GLuint _buffersVBO[2] = {0, 0};
    QuadCommand _quadCommand;
};

}  // namespace bolt
