#pragma once

#include <cstdint>
#include <string>

#include "bolt/particle3d/render/PURender.h"

namespace bolt {

// Draws every particle as one quad: facing the camera, or oriented by a common or per-particle
// direction, placed by an origin point, textured from a cell of a texture grid and turned by the
// particle's texture spin. Selected by the script type "Billboard".
class PUParticle3DQuadRender : public PUParticle3DEntityRender {
public:
    enum class Type : int32_t {
        POINT = 0,
        ORIENTED_COMMON = 1,
        ORIENTED_SELF = 2,
        ORIENTED_SHAPE = 3,
        PERPENDICULAR_COMMON = 4,
        PERPENDICULAR_SELF = 5,
    };
    // Where the particle's position lies on its quad.
    enum class Origin : int32_t {
        TOP_LEFT = 0,
        TOP_CENTER = 1,
        TOP_RIGHT = 2,
        CENTER_LEFT = 3,
        CENTER = 4,
        CENTER_RIGHT = 5,
        BOTTOM_LEFT = 6,
        BOTTOM_CENTER = 7,
        BOTTOM_RIGHT = 8,
    };
    // What the particle's texture spin turns.
    enum class RotationType : int32_t {
        TEXCOORD = 0,
        VERTEX = 1,
    };

    // Untextured when the file is empty or cannot be loaded.
    static PUParticle3DQuadRender* create(const std::string& textureFile = "");

    ~PUParticle3DQuadRender() override;

    void drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    PURender* clone() override;
    void copyAttributesTo(PURender* render) override;

    // The perpendicular types are seen from both sides: they switch face culling off.
    void setBillboardType(Type type);
    Type getBillboardType() const { return _billboardType; }
    void setBillboardOrigin(Origin origin) { _billboardOrigin = origin; }
    Origin getBillboardOrigin() const { return _billboardOrigin; }
    void setBillboardRotationType(RotationType type) { _billboardRotationType = type; }
    RotationType getBillboardRotationType() const { return _billboardRotationType; }
    void setCommonDirection(const Vec3& direction) { _commonDirection = direction; }
    const Vec3& getCommonDirection() const { return _commonDirection; }
    void setCommonUpVector(const Vec3& up) { _commonUpVector = up; }
    const Vec3& getCommonUpVector() const { return _commonUpVector; }
    // A grid needs at least one row and one column: 0 is taken as 1.
    void setTextureCoordsRows(uint16_t rows);
    uint16_t getTextureCoordsRows() const { return _textureCoordsRows; }
    void setTextureCoordsColumns(uint16_t columns);
    uint16_t getTextureCoordsColumns() const { return _textureCoordsColumns; }
    float getTextureCoordsRowStep() const { return _textureCoordsRowStep; }
    float getTextureCoordsColumnStep() const { return _textureCoordsColumnStep; }

    // Writes the particle's texture coordinates from its frame's cell of the grid; frame 0 is the
    // top-left cell, frames run left to right, then downwards, and wrap after the last cell. A 1x1
    // grid leaves the particle's coordinates as they are.
    void determineTextureCoords(PUParticle3D* particle) const;

protected:
    PUParticle3DQuadRender() = default;

    Type _billboardType = Type::POINT;
    Origin _billboardOrigin = Origin::CENTER;
    RotationType _billboardRotationType = RotationType::TEXCOORD;
    Vec3 _commonDirection{0.0f, 0.0f, 1.0f};
    Vec3 _commonUpVector{0.0f, 1.0f, 0.0f};
    uint16_t _textureCoordsRows = 1;
    uint16_t _textureCoordsColumns = 1;
    float _textureCoordsRowStep = 1.0f;
    float _textureCoordsColumnStep = 1.0f;
};

}  // namespace bolt
