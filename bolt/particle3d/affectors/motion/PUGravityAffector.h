#pragma once

#include "bolt/particle3d/affectors/PUAffector.h"

namespace bolt {

// Pulls particles towards the affector's position, with a strength that falls with the square of
// the distance and grows with the masses of the particle and the affector.
class PUGravityAffector : public PUAffector {
public:
    static PUGravityAffector* create();

    void preUpdate(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    void setGravity(float gravity) { _gravity = gravity; }
    float getGravity() const { return _gravity; }

protected:
    PUGravityAffector() = default;
    ~PUGravityAffector() override = default;

    float _gravity = 1.0f;
};

}  // namespace bolt
