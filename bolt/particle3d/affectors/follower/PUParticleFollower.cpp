/*
 * Draws each particle towards the one handled before it, so that a pass forms a chain.
 * onFirstParticle must open each pass, or the first particle would be drawn to the last one of the
 * pass before.
 */
#include "bolt/particle3d/affectors/follower/PUParticleFollower.h"

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUParticleFollower* PUParticleFollower::create() {
    auto* affector = new (std::nothrow) PUParticleFollower();
    if (affector) affector->autorelease();
    return affector;
}

void PUParticleFollower::onFirstParticle(PUParticle3D* /*particle*/, float /*deltaTime*/) {
    _first = true;
}

void PUParticleFollower::affectParticle(PUParticle3D* particle, float /*deltaTime*/) {
    if (!_first) {
        const float distance = particle->position.distance(_positionPreviousParticle);
        const Vec3& scale = getScale();
        const float scaleAverage = (scale.x + scale.y + scale.z) * 0.3333f;
        const float nearest = _minDistance * scaleAverage;
        const float farthest = _maxDistance * scaleAverage;
        // A negative minimum distance from a script must not divide by a zero distance.
        if (distance > nearest && distance < farthest && distance > 0.0f) {
            // With bounds 10 and 100 after scaling, a particle 40 away is moved to a quarter of
            // the offset, 10 away. At 100 or more it is left behind.
            particle->position = _positionPreviousParticle +
                                 (particle->position - _positionPreviousParticle) * (nearest / distance);
        }
    }
    // The position is stored after the move, so the next particle follows the corrected place.
    _positionPreviousParticle = particle->position;
    _first = false;
}

void PUParticleFollower::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* follower = static_cast<PUParticleFollower*>(affector);
    // Only the settings are copied; the chain's running state is not.
    follower->_minDistance = _minDistance;
    follower->_maxDistance = _maxDistance;
}

}  // namespace bolt
