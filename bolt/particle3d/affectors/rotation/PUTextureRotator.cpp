/*
 * Turns the texture angle of particles over time. onParticleEmitted sets the starting angle and
 * samples a speed, then affectParticle adds speed times time in each update, using either the
 * sampled speed or one evaluated again for the particle's present life fraction.
 */
#include "bolt/particle3d/affectors/rotation/PUTextureRotator.h"

#include "bolt/particle3d/affectors/kinds/PUAffectorAttributes.h"
#include "bolt/particle3d/core/PUDynamicAttribute.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"

namespace bolt {

// Until they are replaced, the two owned attributes give a starting angle of 0 and a speed of 10.
PUTextureRotator::PUTextureRotator()
    : _rotation(affector_attributes::fixedValue(0.0f)),
      _rotationSpeed(affector_attributes::fixedValue(10.0f)) {}

PUTextureRotator::~PUTextureRotator() {
    affector_attributes::replace(_rotation, nullptr);
    affector_attributes::replace(_rotationSpeed, nullptr);
}

PUTextureRotator* PUTextureRotator::create() {
    auto* affector = new (std::nothrow) PUTextureRotator();
    if (affector) affector->autorelease();
    return affector;
}

void PUTextureRotator::setRotation(PUDynamicAttribute* rotation) {
    affector_attributes::replace(_rotation, rotation);
}

void PUTextureRotator::setRotationSpeed(PUDynamicAttribute* rotationSpeed) {
    affector_attributes::replace(_rotationSpeed, rotationSpeed);
}

void PUTextureRotator::onParticleEmitted(PUParticle3D* particle) {
    PUParticleSystem3D* technique = getParticleSystem();
    // Particles emitted at different moments can start at different angles, as the angle depends
    // on the system's running time. Without a system, time 0 is used.
    const float elapsed = technique ? technique->getTimeElapsedSinceStart() : 0.0f;
    particle->textureSpin = dynamicValueOrDefault(_rotation, elapsed, 0.0f);
    // The speed is stored whatever the flag says, so switching to own speeds later finds a value
    // in particles already emitted.
    particle->textureSpinSpeed = dynamicValueOrDefault(_rotationSpeed, particle->lifeFraction, 0.0f);
}

void PUTextureRotator::affectParticle(PUParticle3D* particle, float deltaTime) {
    const float speed = _useOwnRotationSpeed
                            ? particle->textureSpinSpeed
                            : dynamicValueOrDefault(_rotationSpeed, particle->lifeFraction, 0.0f);
    _scaledRotationSpeed = speed * deltaTime;
    float angle = speed * deltaTime + particle->textureSpin;
    // One subtraction suffices while a step adds less than a full turn: 6.2 plus 0.2 gives 6.4,
    // which becomes about 0.117.
    if (angle > _twoPiRad) angle -= _twoPiRad;
    particle->textureSpin = angle;
}

void PUTextureRotator::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* rotator = static_cast<PUTextureRotator*>(affector);
    // Clones are needed because both affectors release their attributes on destruction.
    rotator->setRotation(affector_attributes::cloneOf(_rotation));
    rotator->setRotationSpeed(affector_attributes::cloneOf(_rotationSpeed));
    rotator->_useOwnRotationSpeed = _useOwnRotationSpeed;
}

}  // namespace bolt
