#pragma once

#include "bolt/particle3d/affectors/colliders/PUBaseCollider.h"

namespace bolt {

// Keeps particles outside (or, with inner collision, inside) an axis-aligned box around the affector.
class PUBoxCollider : public PUBaseCollider {
public:
    static PUBoxCollider* create();

    void preUpdate(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    void setWidth(float width) { _width = width; }
    float getWidth() const { return _width; }
    void setHeight(float height) { _height = height; }
    float getHeight() const { return _height; }
    void setDepth(float depth) { _depth = depth; }
    float getDepth() const { return _depth; }
    void setInnerCollision(bool inner) { _innerCollision = inner; }
    bool isInnerCollision() const { return _innerCollision; }
    const AABB& getBox() const { return _box; }

protected:
    PUBoxCollider() = default;

    // The particle as a point or as its own box, by the intersection type.
    bool isInside(const PUParticle3D* particle, const Vec3& position) const;
    void respond(PUParticle3D* particle) const;

    float _width = 100.0f;
    float _height = 100.0f;
    float _depth = 100.0f;
    float _xMin = 0.0f;
    float _xMax = 0.0f;
    float _yMin = 0.0f;
    float _yMax = 0.0f;
    float _zMin = 0.0f;
    float _zMax = 0.0f;
    AABB _box;
    Vec3 _predictedPosition;
    bool _innerCollision = false;
};

}  // namespace bolt
