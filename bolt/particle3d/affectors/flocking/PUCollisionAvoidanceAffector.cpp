/*
 * Creates and copies an affector whose per-particle step is empty, so its radius is stored without
 * influencing motion.
 */
#include "bolt/particle3d/affectors/flocking/PUCollisionAvoidanceAffector.h"

namespace bolt {

PUCollisionAvoidanceAffector* PUCollisionAvoidanceAffector::create() {
    auto* affector = new (std::nothrow) PUCollisionAvoidanceAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PUCollisionAvoidanceAffector::affectParticle(PUParticle3D* /*particle*/, float /*deltaTime*/) {}

void PUCollisionAvoidanceAffector::copyAttributesTo(PUAffector* affector) {
    // The base attributes go first; the cast then requires a target of this same class.
    PUAffector::copyAttributesTo(affector);
    static_cast<PUCollisionAvoidanceAffector*>(affector)->_radius = _radius;
}

}  // namespace bolt
