/*
 * Builds one camera-facing or direction-aligned quad per active particle on the CPU and passes the
 * result to the shared batching code. Each draw first secures buffers and sizes the vertex and
 * index copies, then picks a right, up and backward axis, once per frame or per particle depending
 * on the billboard type. From those axes come four corners, which are shifted by the origin, spun
 * if needed and written with their texture coordinates and colour. The final submit uploads
 * exactly the quads written.
 */
#include "bolt/particle3d/render/PUParticle3DQuadRender.h"

#include <cmath>
#include <new>

#include "bolt/foundation/math/Mat4.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/ParticleSystem3D.h"
#include "bolt/renderer/commands/MeshCommand.h"
#include "bolt/scene/nodes/Camera.h"

namespace bolt {

namespace quad_render_detail {

constexpr uint32_t kVerticesPerQuad = 4;
constexpr uint32_t kIndicesPerQuad = 6;

// Offsets of the particle's position from the quad's centre, in half-extents, by origin.
struct OriginOffset {
    float x;
    float y;
};
// Indexed by the numeric value of Origin, so the rows must keep the enum's order. For the top left
// entry, 1 and -1 move the quad half a width right and half a height down, which leaves the
// particle at its top left corner.
constexpr OriginOffset kOriginOffsets[] = {
    {1.0f, -1.0f}, {0.0f, -1.0f}, {-1.0f, -1.0f},  // top left, centre, right
    {1.0f, 0.0f},  {0.0f, 0.0f},  {-1.0f, 0.0f},   // centre left, centre, right
    {1.0f, 1.0f},  {0.0f, 1.0f},  {-1.0f, 1.0f},   // bottom left, centre, right
};

// A value outside the enum, which a cast can produce, falls back to the top left entry instead of
// reading past the table.
OriginOffset originOffset(PUParticle3DQuadRender::Origin origin) {
    const auto index = static_cast<int32_t>(origin);
    if (index < 0 || index >= static_cast<int32_t>(sizeof(kOriginOffsets) / sizeof(kOriginOffsets[0]))) {
        return kOriginOffsets[0];
    }
    return kOriginOffsets[index];
}

// The matrix is stored column by column, so index 1 reads elements 4, 5 and 6: the up axis of a
// camera matrix.
Vec3 column(const Mat4& m, int index) {
    return Vec3(m.m[index * 4], m.m[index * 4 + 1], m.m[index * 4 + 2]);
}

Vec3 crossNormalized(const Vec3& a, const Vec3& b) {
    Vec3 result;
    Vec3::crossStatic(a, b, &result);
    result.normalize();
    return result;
}

// Takes its argument by value, so normalizing leaves the caller's vector, such as the stored
// common direction, unchanged.
Vec3 normalized(Vec3 v) {
    v.normalize();
    return v;
}

Vec2 rotated(const Vec2& point, const Vec2& centre, float cosine, float sine) {
    const float x = point.x - centre.x;
    const float y = point.y - centre.y;
    return Vec2(centre.x + x * cosine - y * sine, centre.y + x * sine + y * cosine);
}

bool isPerpendicular(PUParticle3DQuadRender::Type type) {
    return type == PUParticle3DQuadRender::Type::PERPENDICULAR_COMMON ||
           type == PUParticle3DQuadRender::Type::PERPENDICULAR_SELF;
}

}  // namespace quad_render_detail

PUParticle3DQuadRender* PUParticle3DQuadRender::create(const std::string& textureFile) {
    auto* render = new (std::nothrow) PUParticle3DQuadRender();
    if (!render) return nullptr;
    render->initRenderState(textureFile);
    render->autorelease();
    return render;
}

PUParticle3DQuadRender::~PUParticle3DQuadRender() = default;

// The culling switch goes to mesh commands that already exist, so this has to run after
// initRenderState, as it does for a render from create.
void PUParticle3DQuadRender::setBillboardType(Type type) {
    _billboardType = type;
    enableFaceCulling(!quad_render_detail::isPerpendicular(type));
}

void PUParticle3DQuadRender::setTextureCoordsRows(uint16_t rows) {
    _textureCoordsRows = rows == 0 ? 1 : rows;
    // The step is cached for the per-particle work and must change together with the count: 4 rows
    // give 0.25.
    _textureCoordsRowStep = 1.0f / static_cast<float>(_textureCoordsRows);
}

void PUParticle3DQuadRender::setTextureCoordsColumns(uint16_t columns) {
    _textureCoordsColumns = columns == 0 ? 1 : columns;
    _textureCoordsColumnStep = 1.0f / static_cast<float>(_textureCoordsColumns);
}

void PUParticle3DQuadRender::determineTextureCoords(PUParticle3D* particle) const {
    if (_textureCoordsRows == 1 && _textureCoordsColumns == 1) return;
    const uint32_t columns = _textureCoordsColumns;
    const uint32_t cells = columns * _textureCoordsRows;
    // With 4 columns and 2 rows, frame 13 wraps to 5, which is row 1, column 1. That cell runs
    // from (0.25, 0) to (0.5, 0.5).
    const uint32_t frame = particle->frameIndex % cells;
    const uint32_t row = frame / columns;
    const uint32_t col = frame - row * columns;
    const float u = _textureCoordsColumnStep * static_cast<float>(col);
    // Rows count downwards while v is laid out upwards, hence the reversal: in a grid of 2 rows,
    // row 0 starts at v 0.5 and row 1 at 0.
    const float v = _textureCoordsRowStep * static_cast<float>(_textureCoordsRows - 1u - row);
    particle->textureCoordMin = Vec2(u, v);
    particle->textureCoordMax = Vec2(u + _textureCoordsColumnStep, v + _textureCoordsRowStep);
}

void PUParticle3DQuadRender::drawParticles(Renderer* renderer, const Mat4& transform,
                                           ParticleSystem3D* system) {
    using namespace quad_render_detail;
    if (!_isVisible || !system) return;
    const auto& particles = system->getParticlePool().getActiveParticleList();
    if (particles.empty()) return;
    // The capacity is fixed by the first successful call. Active particles beyond it are left out
    // of the draw.
    const uint32_t capacity = ensureBuffers(system->getParticleQuota(), kVerticesPerQuad, kIndicesPerQuad);
    if (capacity == 0) return;
    const auto alive = static_cast<uint32_t>(particles.size());
    const uint32_t drawn = alive < capacity ? alive : capacity;
    // Must come before the loop, which writes into both arrays by index and relies on them holding
    // the drawn quads.
    sizeCopies(drawn);

    Camera* camera = Camera::getVisitingCamera();
    // Without a visiting camera the identity axes apply, and point quads lie in the xy plane
    // facing along z.
    const Mat4 cameraMatrix = camera ? camera->getNodeToWorldTransform() : Mat4::IDENTITY;
    Vec3 right = column(cameraMatrix, 0);
    Vec3 up = column(cameraMatrix, 1);
    Vec3 backward = column(cameraMatrix, 2);
    // Axes shared by every quad of the frame.
    if (_billboardType == Type::ORIENTED_COMMON) {
        up = normalized(_commonDirection);
        // The order of the factors matters: up (0, 1, 0) crossed with backward (0, 0, 1) gives
        // right (1, 0, 0). Swapping them would mirror the quad and reverse its winding.
        right = crossNormalized(up, backward);
    } else if (_billboardType == Type::PERPENDICULAR_COMMON) {
        up = normalized(_commonUpVector);
        right = crossNormalized(up, _commonDirection);
        backward = _commonDirection;
    }
    const OriginOffset offset = originOffset(_billboardOrigin);
    const Mat4& systemTransform = system->getNodeToWorldTransform();

    uint32_t quad = 0;
    for (Particle3D* base : particles) {
        if (quad == drawn) break;
        auto* p = static_cast<PUParticle3D*>(base);
        determineTextureCoords(p);
        if (_billboardType == Type::ORIENTED_SELF || _billboardType == Type::PERPENDICULAR_SELF) {
            Vec3 direction;
            // Brings the motion into world space, where the camera axes already are, so that the
            // two can be combined.
            systemTransform.transformVector(p->motion, &direction);
            if (_billboardType == Type::ORIENTED_SELF) {
                up = normalized(direction);
                right = crossNormalized(direction, backward);
            } else {
                backward = normalized(direction);
                right = crossNormalized(_commonUpVector, backward);
                // Up is derived again from the other two axes, so the quad keeps square corners
                // even when the common up vector is not at a right angle to the motion.
                up = crossNormalized(backward, right);
            }
        } else if (_billboardType == Type::ORIENTED_SHAPE) {
            // For this type the first three orientation components are read as a direction, not as
            // a rotation, and w plays no part.
            up = normalized(Vec3(p->orientation.x, p->orientation.y, p->orientation.z));
            right = crossNormalized(up, backward);
        }

        const Vec3 w = right * (p->width * 0.5f);
        const Vec3 h = up * (p->height * 0.5f);
        const Vec3 shift = w * offset.x + h * offset.y;
        // Order: lower left, lower right, upper left, upper right. The texture coordinates and the
        // indices below depend on it. A centred particle of width 2 and height 4 gets (-1, -2),
        // (1, -2), (-1, 2) and (1, 2) along right and up.
        Vec3 corners[4] = {-w - h + shift, w - h + shift, -w + h + shift, w + h + shift};
        const Vec2& tMin = p->textureCoordMin;
        const Vec2& tMax = p->textureCoordMax;
        Vec2 coords[4] = {tMin, Vec2(tMax.x, tMin.y), Vec2(tMin.x, tMax.y), tMax};
        const float angle = -p->textureSpin;
        if (angle != 0.0f) {
            if (_billboardRotationType == RotationType::VERTEX) {
                Mat4 rotation;
                Mat4::createRotation(backward, angle, &rotation);
                // The corners already contain the origin shift, so the quad turns about the
                // particle's position and not about its own centre: with a corner origin it swings
                // around that corner.
                for (Vec3& corner : corners) rotation.transformVector(&corner);
            } else {
                // Here the quad stays still and its coordinates turn about the centre of the
                // particle's own cell. Turning about the texture's centre would carry them off to
                // other cells.
                const Vec2 centre((tMin.x + tMax.x) * 0.5f, (tMin.y + tMax.y) * 0.5f);
                const float cosine = std::cos(angle);
                const float sine = std::sin(angle);
                for (Vec2& coord : coords) coord = rotated(coord, centre, cosine, sine);
            }
        }

        Vertex* vertex = &_vertices[static_cast<size_t>(quad) * kVerticesPerQuad];
        for (uint32_t i = 0; i < kVerticesPerQuad; ++i, ++vertex) {
            vertex->position = p->position + corners[i];
            vertex->uv = coords[i];
            vertex->color = p->color;
        }
        uint16_t* index = &_indices[static_cast<std::size_t>(quad) * kIndicesPerQuad];
        // The two triangles, 0-1-3 and 0-3-2 from the quad's first vertex, share the diagonal from
        // lower left to upper right. Both run counter-clockwise when right points right and up
        // points up, so face culling treats them alike.
        const uint16_t k16 = firstVertexOf(quad);
        index[0] = k16;
        index[1] = static_cast<uint16_t>(k16 + 1);
        index[2] = static_cast<uint16_t>(k16 + 3);
        index[3] = k16;
        index[4] = static_cast<uint16_t>(k16 + 3);
        index[5] = static_cast<uint16_t>(k16 + 2);
        ++quad;
    }
    submit(renderer, transform, system, drawn);
}

PURender* PUParticle3DQuadRender::clone() {
    PUParticle3DQuadRender* render = create(_textureFile);
    if (render) copyAttributesTo(render);
    return render;
}

void PUParticle3DQuadRender::copyAttributesTo(PURender* render) {
    PURender::copyAttributesTo(render);
    // A render of another kind still receives the base settings above, but nothing specific to
    // quads.
    auto* quad = dynamic_cast<PUParticle3DQuadRender*>(render);
    if (!quad || quad == this) return;
    // Goes through the setter so that the target's face culling follows the type; the other values
    // have no such side effect and are copied directly.
    quad->setBillboardType(_billboardType);
    quad->_billboardOrigin = _billboardOrigin;
    quad->_billboardRotationType = _billboardRotationType;
    quad->_commonDirection = _commonDirection;
    quad->_commonUpVector = _commonUpVector;
    quad->_textureCoordsRows = _textureCoordsRows;
    quad->_textureCoordsColumns = _textureCoordsColumns;
    quad->_textureCoordsRowStep = _textureCoordsRowStep;
    quad->_textureCoordsColumnStep = _textureCoordsColumnStep;
}

}  // namespace bolt
