/*
 * Pulls particles towards an average position while gathering the sum for the next one. Each
 * preUpdate turns the last pass's sum into the average and resets it, so it must run before the
 * affectParticle calls of a pass.
 */
#include "bolt/particle3d/affectors/flocking/PUFlockCenteringAffector.h"

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUFlockCenteringAffector* PUFlockCenteringAffector::create() {
    auto* affector = new (std::nothrow) PUFlockCenteringAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PUFlockCenteringAffector::preUpdate(float /*deltaTime*/) {
    // The exact comparison works because the count starts at 0 and rises in whole steps; it also
    // avoids a division by zero.
    if (_count == 0.0f) {
        _average = getDerivedPosition();
    } else {
        _average = Vec3(_sum.x / _count, _sum.y / _count, _sum.z / _count);
    }
    _sum = Vec3();
    _count = 0.0f;
}

void PUFlockCenteringAffector::affectParticle(PUParticle3D* particle, float deltaTime) {
    _sum += particle->position;
    _count += 1.0f;
    // The pull grows with distance: 10 units away, a deltaTime of 0.5 adds 5 to the motion.
    particle->motion += (_average - particle->position) * deltaTime;
}

void PUFlockCenteringAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* flock = static_cast<PUFlockCenteringAffector*>(affector);
    flock->_sum = _sum;
    flock->_average = _average;
    flock->_count = _count;
}

}  // namespace bolt
