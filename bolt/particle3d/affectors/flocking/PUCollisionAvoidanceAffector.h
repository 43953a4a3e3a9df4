#pragma once

#include "bolt/particle3d/affectors/PUAffector.h"

namespace bolt {

// Carries a radius that scripts set and copies keep; it does not change the particles.
class PUCollisionAvoidanceAffector : public PUAffector {
public:
    static PUCollisionAvoidanceAffector* create();

    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }

protected:
    PUCollisionAvoidanceAffector() = default;
    ~PUCollisionAvoidanceAffector() override = default;

    float _radius = 100.0f;
};

}  // namespace bolt
