/*
 * Draws each active particle as a solid, either a box along the axes or a sphere, by writing its
 * vertices into a shared array on the CPU and submitting them in one go. Both renders follow the
 * same path: size the buffers for the system's quota, supply the index pattern of one solid, fill
 * one block of vertices a particle, then submit the number filled. The sphere also keeps a
 * template of unit radius, built once at its first draw and then scaled, turned and moved for each
 * particle. Texture coordinates are spun about the camera's backward axis in both.
 */
#include "bolt/particle3d/render/PUParticle3DBoxRender.h"

#include <cmath>
#include <new>

#include "bolt/foundation/math/Mat4.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/ParticleSystem3D.h"
#include "bolt/scene/nodes/Camera.h"

namespace bolt {

namespace box_render_detail {

// Twelve triangles over the eight corners of one box.
constexpr uint16_t kBoxPattern[PUParticle3DBoxRender::kIndicesPerBox] = {
    0, 2, 3, 0, 1, 2, 1, 7, 2, 1, 4, 7, 4, 6, 7, 4, 5, 6,
    5, 3, 6, 5, 0, 3, 3, 7, 6, 3, 2, 7, 5, 1, 0, 5, 4, 1,
};

// Corner offsets in half extents, and texture coordinates before the spin.
struct Corner {
    float x, y, z;
    float u, v;
};
// The order is tied to kBoxPattern, which refers to these entries by index: 0 to 3 are the corners
// at +z, 4 to 7 those at -z. The first two triangles, 0, 2, 3 and 0, 1, 2, make up the +z face.
constexpr Corner kCorners[PUParticle3DBoxRender::kVerticesPerBox] = {
    {-1, -1, 1, 0, 0.75f}, {1, -1, 1, 0, 0.25f}, {1, 1, 1, 0.5f, 0.25f}, {-1, 1, 1, 0.5f, 0.75f},
    {1, -1, -1, 0, 0},     {-1, -1, -1, 0, 1},   {-1, 1, -1, 0.5f, 1},   {1, 1, -1, 0.5f, 0},
};

// The third column of the visiting camera's node-to-world transform; +z without a camera.
Vec3 cameraBackward() {
    Camera* camera = Camera::getVisitingCamera();
    if (!camera) return Vec3(0, 0, 1);
    const Mat4 m = camera->getNodeToWorldTransform();
    return Vec3(m.m[8], m.m[9], m.m[10]);
}

// Texture coordinates turned about the backward axis by the spin, x and y kept.
Vec2 spun(const Mat4& spin, float u, float v) {
    Vec3 turned;
    // The pivot is the texture's origin, not its middle: about +z, a quarter turn takes (0.5, 0)
    // to (0, 0.5). With a tilted axis part of the result goes into z, which is dropped.
    spin.transformVector(u, v, 0.0f, 0.0f, &turned);
    return Vec2(turned.x, turned.y);
}

}  // namespace box_render_detail

// Returns null when the allocation fails. The render is autoreleased, so a caller that keeps it
// has to retain it.
PUParticle3DBoxRender* PUParticle3DBoxRender::create(const std::string& textureFile) {
    auto* render = new (std::nothrow) PUParticle3DBoxRender();
    if (!render) return nullptr;
    render->initRenderState(textureFile);
    render->autorelease();
    return render;
}

PUParticle3DBoxRender::~PUParticle3DBoxRender() = default;

void PUParticle3DBoxRender::drawParticles(Renderer* renderer, const Mat4& transform,
                                          ParticleSystem3D* system) {
    using namespace box_render_detail;
    if (!_isVisible || !system) return;
    const auto& particles = system->getParticlePool().getActiveParticleList();
    if (particles.empty()) return;
    if (ensureBuffers(system->getParticleQuota(), kVerticesPerBox, kIndicesPerBox) == 0) return;
    fillIndexPatternOnce(kBoxPattern);
    const Vec3 backward = cameraBackward();

    uint32_t slot = 0;
    for (Particle3D* base : particles) {
        // The vertex array has room for _bufferParticles solids; particles beyond that aren't
        // drawn.
        if (slot == _bufferParticles) break;
        auto* p = static_cast<PUParticle3D*>(base);
        const Vec3 half(p->width * 0.5f, p->height * 0.5f, p->depth * 0.5f);
        Mat4 spin;
        Mat4::createRotation(backward, p->textureSpin, &spin);
        // Blocks are packed by slot, not by the particle's place in its pool: slot 3 fills
        // vertices 24 to 31.
        Vertex* vertex = &_vertices[static_cast<size_t>(slot) * kVerticesPerBox];
        for (const Corner& corner : kCorners) {
            // A particle 2 wide, 4 high and 6 deep has half extents (1, 2, 3), so its corner 0
            // lies at (-1, -2, 3) from its position.
            vertex->position = p->position + Vec3(corner.x * half.x, corner.y * half.y, corner.z * half.z);
            vertex->uv = spun(spin, corner.u, corner.v);
            vertex->color = p->color;
            ++vertex;
        }
        ++slot;
    }
    submit(renderer, transform, system, slot);
}

PURender* PUParticle3DBoxRender::clone() {
    PUParticle3DBoxRender* render = create(_textureFile);
    if (render) copyAttributesTo(render);
    return render;
}

PUSphereRender* PUSphereRender::create(const std::string& textureFile) {
    auto* render = new (std::nothrow) PUSphereRender();
    if (!render) return nullptr;
    render->initRenderState(textureFile);
    render->autorelease();
    return render;
}

PUSphereRender::~PUSphereRender() = default;

// Lays out _stacks + 1 rings from the top pole to the bottom one, each with _slices + 1 vertices.
// The last vertex of a ring repeats the place of the first, so that u can reach 1 there instead of
// jumping back to 0. The pattern counts vertices in the same order, so the two must change
// together.
void PUSphereRender::buildSphereTemplate() {
    const auto stackAngle = static_cast<float>(M_PI / _stacks);
    const auto sliceAngle = static_cast<float>(2.0 * M_PI / _slices);
    _templateVertices.clear();
    _templateVertices.reserve(verticesPerSphere());
    std::vector<uint16_t> pattern;
    pattern.reserve(indicesPerSphere());
    uint16_t c = 0;
    for (uint32_t j = 0; j <= _stacks; ++j) {
        const float phi = stackAngle * static_cast<float>(j);
        for (uint32_t k = 0; k <= _slices; ++k, ++c) {
            const float lambda = sliceAngle * static_cast<float>(k);
            Vertex vertex;
            vertex.position =
                Vec3(std::sin(phi) * std::sin(lambda), std::cos(phi), std::sin(phi) * std::cos(lambda));
            vertex.uv = Vec2(static_cast<float>(k) / _slices, 1.0f - static_cast<float>(j) / _stacks);
            vertex.color = Vec4(1, 1, 1, 1);
            _templateVertices.push_back(vertex);
            // The bottom ring has nothing below it and only closes the triangles of the ring
            // above.
            if (j < _stacks) {
                const auto next = static_cast<uint16_t>(c + _slices + 1);
                // Joins vertex c to the one below it, that one's left neighbour and its own right
                // neighbour. With 4 slices, c = 2 gives 7, 2, 6 and 7, 3, 2. At either end of a
                // ring one of the two triangles falls on the seam and has no area.
                pattern.insert(pattern.end(), {next, c, static_cast<uint16_t>(c + _slices), next,
                                               static_cast<uint16_t>(c + 1), c});
            }
        }
    }
    fillIndexPatternOnce(pattern.data());
}

void PUSphereRender::drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    if (!_isVisible || !system) return;
    const auto& particles = system->getParticlePool().getActiveParticleList();
    if (particles.empty()) return;
    const uint32_t perSphere = verticesPerSphere();
    if (ensureBuffers(system->getParticleQuota(), perSphere, indicesPerSphere()) == 0) return;
    // Built with the buffers, for the stacks and slices they were sized for.
    if (_templateVertices.empty()) buildSphereTemplate();
    const Vec3 backward = box_render_detail::cameraBackward();

    uint32_t slot = 0;
    for (Particle3D* base : particles) {
        if (slot == _bufferParticles) break;
        auto* p = static_cast<PUParticle3D*>(base);
        // Only the width sets the size; height and depth play no part.
        const float radius = p->width * 0.5f;
        Mat4 model;
        Mat4::createRotation(p->orientation, &model);
        Mat4 scale;
        Mat4::createScale(radius, radius, radius, &scale);
        model.multiply(scale);
        // Rotation and scale leave the translation at zero, so the position can be written
        // straight in: a template point is scaled, turned, then moved.
        model.m[12] = p->position.x;
        model.m[13] = p->position.y;
        model.m[14] = p->position.z;
        Mat4 spin;
        Mat4::createRotation(backward, p->textureSpin, &spin);
        Vertex* vertex = &_vertices[static_cast<size_t>(slot) * perSphere];
        for (const Vertex& unit : _templateVertices) {
            model.transformVector(unit.position.x, unit.position.y, unit.position.z, 1.0f, &vertex->position);
            vertex->uv = box_render_detail::spun(spin, unit.uv.x, unit.uv.y);
            vertex->color = p->color;
            ++vertex;
        }
        ++slot;
    }
    submit(renderer, transform, system, slot);
}

// The stacks and slices are copied before the clone first draws, so the clone builds its own
// template from them.
PURender* PUSphereRender::clone() {
    PUSphereRender* render = create(_textureFile);
    if (render) copyAttributesTo(render);
    return render;
}

void PUSphereRender::copyAttributesTo(PURender* render) {
    PURender::copyAttributesTo(render);
    // A render of another kind gets the base attributes only.
    auto* sphere = dynamic_cast<PUSphereRender*>(render);
    if (!sphere || sphere == this) return;
    sphere->_stacks = _stacks;
    sphere->_slices = _slices;
}

}  // namespace bolt
