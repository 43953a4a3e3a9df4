/*
 * Pulls particles towards the affector. preUpdate comes first in each update and refreshes the
 * derived position, from which affectParticle measures the distance to each particle.
 */
#include "bolt/particle3d/affectors/motion/PUGravityAffector.h"

#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"

namespace bolt {

PUGravityAffector* PUGravityAffector::create() {
    auto* affector = new (std::nothrow) PUGravityAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PUGravityAffector::preUpdate(float /*deltaTime*/) {
    // The return value is ignored; the call is made for _derivedPosition, which affectParticle
    // reads directly.
    getDerivedPosition();
}

void PUGravityAffector::affectParticle(PUParticle3D* particle, float deltaTime) {
    Vec3 distance = _derivedPosition - particle->position;
    const float lengthSquared = distance.lengthSquared();
    // A particle sitting on the affector has no direction to be pulled in.
    if (lengthSquared <= 0.0f) return;
    PUParticleSystem3D* technique = getParticleSystem();
    const float scaleVelocity = technique ? technique->getParticleSystemScaleVelocity() : 1.0f;
    // The distance vector is not normalised: with all factors 1, an offset of (2, 0, 0) gives a
    // force of 1/4, so motion gains (0.5, 0, 0) per second.
    const float force = (scaleVelocity * _gravity * particle->mass * getMass()) / lengthSquared;
    particle->motion += distance * force * deltaTime * specialisationFactor(particle);
}

void PUGravityAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* gravity = static_cast<PUGravityAffector*>(affector);
    gravity->_gravity = _gravity;
}

}  // namespace bolt
