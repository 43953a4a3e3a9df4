/*
 * Adds a noise force to the motion of particles. The prepare step builds the field around the
 * affector and remembers its corner, preUpdate moves that corner along a sine, and affectParticle
 * samples the field where it then stands. It must run before preUpdate, which places the field
 * relative to the remembered corner.
 */
#include "bolt/particle3d/affectors/forces/PUForceFieldAffector.h"

#include <cmath>

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUForceFieldAffector* PUForceFieldAffector::create() {
    auto* affector = new PUForceFieldAffector();
    affector->autorelease();
    return affector;
}

void PUForceFieldAffector::onSystemStart() {
    // Restarts the sine at zero, so the next sway begins at the base position.
    _movementTime = 0.0f;
}

void PUForceFieldAffector::prepare() {
    _forceField.build(_forceFieldType, getDerivedPosition(), _forceFieldSize, _octaves, _frequency, _amplitude,
                      _persistence, _worldSize);
    _basePosition = _forceField.getOrigin();
}

void PUForceFieldAffector::preUpdate(float deltaTime) {
    // A zero period with a zero step would divide by zero; it sways nowhere anyway.
    if (!_movementSet || _movementFrequency < deltaTime || _movementFrequency <= 0.0f) {
        return;
    }
    _movementTime += deltaTime;
    // One subtraction is enough: the step is at most one period here, so the time stays within two
    // periods as long as the period is not changed.
    if (_movementTime > _movementFrequency) {
        _movementTime -= _movementFrequency;
    }
    const double twoPi = 6.283185307179586;
    const float s = static_cast<float>(std::sin(twoPi * _movementTime / _movementFrequency));
    // With a period of 5, a time of 1.25 gives a sine of 1 and the full movement, and 2.5 brings
    // the field back to its base. Starting from the base each time keeps rounding errors from
    // adding up.
    _displacement = _movement * s;
    _forceField.setOrigin(_basePosition + _displacement);
}

void PUForceFieldAffector::affectParticle(PUParticle3D* particle, float deltaTime) {
    _forceField.sampleForce(particle->position, _sampledForce, _delta);
    if (_ignoreNegativeX) {
        _sampledForce.x = 0.0f;
    }
    if (_ignoreNegativeY) {
        _sampledForce.y = 0.0f;
    }
    if (_ignoreNegativeZ) {
        _sampledForce.z = 0.0f;
    }
    // A force of 400 and a step of 0.01 scale the sample by 4. Outside the cube the sample is zero
    // and the motion stays as it was.
    particle->motion += _sampledForce * (_force * deltaTime);
}

void PUForceFieldAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = static_cast<PUForceFieldAffector*>(affector);
    target->_forceFieldType = _forceFieldType;
    target->_delta = _delta;
    target->_force = _force;
    target->_octaves = _octaves;
    target->_frequency = _frequency;
    target->_amplitude = _amplitude;
    target->_persistence = _persistence;
    target->_forceFieldSize = _forceFieldSize;
    target->_worldSize = _worldSize;
    target->_ignoreNegativeX = _ignoreNegativeX;
    target->_ignoreNegativeY = _ignoreNegativeY;
    target->_ignoreNegativeZ = _ignoreNegativeZ;
    // Copied as it is: it depends on which setter ran last, so the two values alone cannot give it
    // back.
    target->_movementSet = _movementSet;
    target->_movementFrequency = _movementFrequency;
    target->_movement = _movement;
}

void PUForceFieldAffector::setForceFieldType(PUForceField::ForceFieldType type) {
    storeAndForward(_forceFieldType, type, &PUForceField::setForceFieldType);
}

void PUForceFieldAffector::setOctaves(uint16_t octaves) {
    storeAndForward(_octaves, octaves, &PUForceField::setOctaves);
}

void PUForceFieldAffector::setFrequency(double frequency) {
    storeAndForward(_frequency, frequency, &PUForceField::setFrequency);
}

void PUForceFieldAffector::setAmplitude(double amplitude) {
    storeAndForward(_amplitude, amplitude, &PUForceField::setAmplitude);
}

void PUForceFieldAffector::setPersistence(double persistence) {
    storeAndForward(_persistence, persistence, &PUForceField::setPersistence);
}

void PUForceFieldAffector::setForceFieldSize(unsigned int forceFieldSize) {
    storeAndForward(_forceFieldSize, forceFieldSize, &PUForceField::setForceFieldSize);
}

void PUForceFieldAffector::setWorldSize(const Vec3& worldSize) {
    storeAndForward(_worldSize, worldSize, &PUForceField::setWorldSize);
}

void PUForceFieldAffector::setMovement(const Vec3& movement) {
    _movement = movement;
    // A non-zero movement turns the flag on even if the period is zero, which is why preUpdate
    // tests the period as well.
    _movementSet = movement.x != 0.0f || movement.y != 0.0f || movement.z != 0.0f;
}

void PUForceFieldAffector::setMovementFrequency(float frequency) {
    _movementFrequency = frequency;
    _movementSet = frequency > 0.0f;
}

}  // namespace bolt
