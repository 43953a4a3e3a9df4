#pragma once

#include "bolt/particle3d/affectors/colliders/PUBaseCollider.h"

namespace bolt {

// Keeps particles outside (or inside) a sphere around the affector.
class PUSphereCollider : public PUBaseCollider {
public:
    static PUSphereCollider* create();

    void preUpdate(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }
    void setInnerCollision(bool inner) { _innerCollision = inner; }
    bool isInnerCollision() const { return _innerCollision; }

protected:
    PUSphereCollider() = default;

    // The radius scaled by the mean of the scale's components, taken as (x + y + z) * 0.3333.
    float scaledRadius() const;
    // offset is the particle's position relative to the centre, distance its length.
    void respond(PUParticle3D* particle, Vec3 offset, float distance) const;

    float _radius = 100.0f;
    Vec3 _predictedPosition;
    bool _innerCollision = false;
};

}  // namespace bolt
