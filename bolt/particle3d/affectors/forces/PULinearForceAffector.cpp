/*
 * Applies a constant force to particle motion. preUpdate scales the force by the frame time once,
 * and the adding branch of affectParticle reuses that result, so preUpdate must run first.
 */
#include "bolt/particle3d/affectors/forces/PULinearForceAffector.h"

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PULinearForceAffector* PULinearForceAffector::create() {
    auto* affector = new PULinearForceAffector();
    affector->autorelease();
    return affector;
}

void PULinearForceAffector::preUpdate(float deltaTime) {
    _scaledVector = _forceVector * deltaTime;
}

void PULinearForceAffector::affectParticle(PUParticle3D* particle, float /*deltaTime*/) {
    if (_forceApplication == Add) {
        particle->motion += _scaledVector * specialisationFactor(particle);
    } else {
        // Averaging takes the raw force without frame time: motion 4 and force 2 give 3.
        particle->motion = (particle->motion + _forceVector) * 0.5f;
    }
}

}  // namespace bolt
