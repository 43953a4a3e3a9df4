#include "bolt/particle3d/affectors/flocking/PUAlignAffector.h"

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUAlignAffector* PUAlignAffector::create() {
    auto* affector = new (std::nothrow) PUAlignAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PUAlignAffector::onFirstParticle(PUParticle3D* particle, float /*deltaTime*/) {
    _previousParticle = particle;
}

void PUAlignAffector::affectParticle(PUParticle3D* particle, float /*deltaTime*/) {
    // Only the technique's first-particle hook sets the chain's start; a particle handed over
    // without it (an affector called from outside the particle pass) lines up with itself.
    if (!_previousParticle) _previousParticle = particle;
    Vec3 direction = _previousParticle->position - particle->position;
    if (_resize) particle->setOwnSize(particle->width, direction.length(), particle->depth);
    direction.normalize();
    particle->orientation.x = direction.x;
    particle->orientation.y = direction.y;
    particle->orientation.z = direction.z;
    _previousParticle = particle;
}

void PUAlignAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    static_cast<PUAlignAffector*>(affector)->_resize = _resize;
}

}  // namespace bolt
