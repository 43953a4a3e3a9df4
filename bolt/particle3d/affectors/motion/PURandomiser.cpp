/*
 * Adds random offsets to the motion or the position of particles at a fixed time step. preUpdate
 * gathers time and raises _update once more than a step has passed, affectParticle shifts
 * particles while that flag is up, and postUpdate lowers it, so the three have to run in that
 * order in each update.
 */
#include "bolt/particle3d/affectors/motion/PURandomiser.h"

#include "bolt/particle3d/affectors/kinds/PUAffectorRandom.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"

namespace bolt {

PURandomiser* PURandomiser::create() {
    auto* affector = new (std::nothrow) PURandomiser();
    if (affector) affector->autorelease();
    return affector;
}

void PURandomiser::preUpdate(float deltaTime) {
    PUParticleSystem3D* technique = getParticleSystem();
    // Time does not gather while no particle is alive.
    if (!technique || technique->getAliveParticleCount() < 1) return;
    _timeSinceLastUpdate += deltaTime;
    if (_timeSinceLastUpdate > _timeStep) {
        // One step is taken per update and the rest is carried over: with a step of 0.5 and 0.7
        // gathered, 0.2 remains.
        _timeSinceLastUpdate -= _timeStep;
        _update = true;
    }
}

void PURandomiser::affectParticle(PUParticle3D* particle, float /*deltaTime*/) {
    if (!_update) return;
    if (_randomDirection) {
        // Motion is jittered even while the particle is frozen, ready for when it thaws.
        const float x = _maxDeviation.x * affector_random::signedFraction();
        const float y = _maxDeviation.y * affector_random::signedFraction();
        const float z = _maxDeviation.z * affector_random::signedFraction();
        particle->motion += Vec3(x, y, z);
    } else {
        if (particle->frozen) return;
        // The affector's scale widens position offsets; motion offsets above are left unscaled.
        const Vec3& scale = getScale();
        const float x = scale.x * _maxDeviation.x * affector_random::signedFraction();
        const float y = scale.y * _maxDeviation.y * affector_random::signedFraction();
        const float z = scale.z * _maxDeviation.z * affector_random::signedFraction();
        particle->position += Vec3(x, y, z);
    }
}

void PURandomiser::postUpdate(float /*deltaTime*/) {
    _update = false;
}

void PURandomiser::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* randomiser = static_cast<PURandomiser*>(affector);
    randomiser->_maxDeviation = _maxDeviation;
    randomiser->setTimeStep(_timeStep);
    randomiser->_randomDirection = _randomDirection;
}

}  // namespace bolt
