/*
 * Applies a force whose strength follows a sine wave. preUpdate advances the shared angle and
 * prepares one scaled vector per update, which affectParticle adds to particles; it must therefore
 * run before them. The averaging mode uses the unmodulated force instead.
 */
#include "bolt/particle3d/affectors/forces/PUSineForceAffector.h"

#include <cmath>

#include "bolt/particle3d/core/PURandom.h"
#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUSineForceAffector* PUSineForceAffector::create() {
    auto* affector = new PUSineForceAffector();
    affector->autorelease();
    return affector;
}

void PUSineForceAffector::preUpdate(float deltaTime) {
    _angle += _frequency * deltaTime;
    const float s = std::sin(_angle);
    _scaledVector = _forceVector * deltaTime * s;
    // The angle is in radians, so the limit is one full turn. The sine was taken before this
    // reset, and any overshoot is dropped.
    if (static_cast<double>(_angle) > 6.283185307179586) {
        _angle = 0.0f;
        if (_frequencyMin != _frequencyMax) {
            // With a range of 1 to 3, a fraction of 0.5 gives 2.
            _frequency = _frequencyMin + (_frequencyMax - _frequencyMin) * pu_random::engineFraction();
        }
    }
}

void PUSineForceAffector::affectParticle(PUParticle3D* particle, float /*deltaTime*/) {
    if (_forceApplication == Add) {
        particle->motion += _scaledVector;
    } else {
        particle->motion = (particle->motion + _forceVector) * 0.5f;
    }
}

void PUSineForceAffector::copyAttributesTo(PUAffector* affector) {
    PUBaseForceAffector::copyAttributesTo(affector);
    auto* target = static_cast<PUSineForceAffector*>(affector);
    // The copy continues at the same point of the wave.
    target->_angle = _angle;
    target->_frequencyMin = _frequencyMin;
    target->_frequencyMax = _frequencyMax;
    target->_frequency = _frequency;
}

void PUSineForceAffector::setFrequencyMin(float frequency) {
    _frequencyMin = frequency;
    if (_frequencyMax < frequency) {
        _frequency = frequency;
    }
}

void PUSineForceAffector::setFrequencyMax(float frequency) {
    _frequencyMax = frequency;
    _frequency = frequency;
}

}  // namespace bolt
