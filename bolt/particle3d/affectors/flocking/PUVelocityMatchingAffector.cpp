/*
 * Creates and copies an affector that keeps a radius but leaves the particles alone, as its
 * per-particle step is empty.
 */
#include "bolt/particle3d/affectors/flocking/PUVelocityMatchingAffector.h"

namespace bolt {

PUVelocityMatchingAffector* PUVelocityMatchingAffector::create() {
    auto* affector = new (std::nothrow) PUVelocityMatchingAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PUVelocityMatchingAffector::affectParticle(PUParticle3D* /*particle*/, float /*deltaTime*/) {}

// The target must be of this same class for the cast to hold.
void PUVelocityMatchingAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    static_cast<PUVelocityMatchingAffector*>(affector)->_radius = _radius;
}

}  // namespace bolt
