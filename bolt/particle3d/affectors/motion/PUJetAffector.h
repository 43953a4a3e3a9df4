#pragma once

#include "bolt/particle3d/affectors/PUAffector.h"

namespace bolt {

class PUDynamicAttribute;

// Accelerates particles along their own direction of motion, by an acceleration that varies over
// the particle's life; a particle at rest is pushed along the direction it was emitted in.
class PUJetAffector : public PUAffector {
public:
    static PUJetAffector* create();

    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    // Takes ownership; the previous attribute is released.
    void setAcceleration(PUDynamicAttribute* acceleration);
    PUDynamicAttribute* getAcceleration() const { return _acceleration; }

protected:
    PUJetAffector();
    ~PUJetAffector() override;

    float _scaled = 0.0f;  // acceleration times delta time of the particle last affected
    PUDynamicAttribute* _acceleration = nullptr;
};

}  // namespace bolt
