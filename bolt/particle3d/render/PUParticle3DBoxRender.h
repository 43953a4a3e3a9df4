#pragma once

#include <string>

#include "bolt/particle3d/render/PURender.h"

namespace bolt {

// Draws every particle as a box of its width, height and depth, its edges along the axes of the
// particles' space; only its texture coordinates turn with the particle's texture spin. Selected by
// the script type "Box".
class PUParticle3DBoxRender : public PUParticle3DEntityRender {
public:
    static constexpr uint32_t kVerticesPerBox = 8;
    static constexpr uint32_t kIndicesPerBox = 36;

    // Untextured when the file is empty or cannot be loaded.
    static PUParticle3DBoxRender* create(const std::string& textureFile = "");

    ~PUParticle3DBoxRender() override;

    void drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    PURender* clone() override;

protected:
    PUParticle3DBoxRender() = default;
};

// Draws every particle as a latitude-longitude sphere of half its width, turned by its orientation.
// Selected by the script type "Sphere".
class PUSphereRender : public PUParticle3DEntityRender {
public:
    // Untextured when the file is empty or cannot be loaded.
    static PUSphereRender* create(const std::string& textureFile = "");

    ~PUSphereRender() override;

    void drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    PURender* clone() override;
    void copyAttributesTo(PURender* render) override;

    // Bands from pole to pole and around the axis; at least 1 and 3. Take effect before the first
    // draw only: the buffers are sized then.
    void setStacks(uint16_t stacks) { _stacks = stacks < 1 ? 1 : stacks; }
    uint16_t getStacks() const { return _stacks; }
    void setSlices(uint16_t slices) { _slices = slices < 3 ? 3 : slices; }
    uint16_t getSlices() const { return _slices; }
    uint32_t verticesPerSphere() const { return (_stacks + 1u) * (_slices + 1u); }
    uint32_t indicesPerSphere() const { return _stacks * (_slices + 1u) * 6u; }
    // The unit sphere every particle's sphere is made from; built with the buffers.
    const std::vector<Vertex>& getTemplateVertices() const { return _templateVertices; }

protected:
    PUSphereRender() = default;
    void buildSphereTemplate();

    uint16_t _stacks = 16;
    uint16_t _slices = 16;
    std::vector<Vertex> _templateVertices;
};

}  // namespace bolt
