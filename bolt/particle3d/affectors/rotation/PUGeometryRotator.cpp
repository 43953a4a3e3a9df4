/*
 * Spins the orientation of particles a little further in each update. onParticleEmitted prepares
 * what a particle carries with it, a random axis and possibly a speed of its own, and
 * affectParticle combines these with the shared settings. The choice of axis and of speed
 * therefore has to be made before particles are emitted.
 */
#include "bolt/particle3d/affectors/rotation/PUGeometryRotator.h"

#include "bolt/particle3d/affectors/kinds/PUAffectorAttributes.h"
#include "bolt/particle3d/affectors/kinds/PUAffectorRandom.h"
#include "bolt/particle3d/core/PUDynamicAttribute.h"
#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

// The affector owns a fixed speed of 10 until setRotationSpeed replaces it.
PUGeometryRotator::PUGeometryRotator() : _rotationSpeed(affector_attributes::fixedValue(10.0f)) {}

PUGeometryRotator::~PUGeometryRotator() {
    affector_attributes::replace(_rotationSpeed, nullptr);
}

PUGeometryRotator* PUGeometryRotator::create() {
    auto* affector = new (std::nothrow) PUGeometryRotator();
    if (affector) affector->autorelease();
    return affector;
}

void PUGeometryRotator::setRotationSpeed(PUDynamicAttribute* rotationSpeed) {
    affector_attributes::replace(_rotationSpeed, rotationSpeed);
}

void PUGeometryRotator::onParticleEmitted(PUParticle3D* particle) {
    // With a common axis the particle keeps the orientation it came with, and its spinAxis is not
    // written.
    if (!_rotationAxisSet) {
        Quaternion orientation;
        orientation.x = affector_random::signedFraction();
        orientation.y = affector_random::signedFraction();
        orientation.z = affector_random::signedFraction();
        orientation.w = affector_random::signedFraction();
        orientation.normalize();
        particle->orientation = orientation;
        Vec3 axis;
        axis.x = affector_random::unitFraction();
        axis.y = affector_random::unitFraction();
        axis.z = affector_random::unitFraction();
        axis.normalize();
        particle->spinAxis = axis;
    }
    if (_useOwnRotationSpeed) {
        // The speed is sampled at the life fraction the particle has now and held from then on.
        particle->spinSpeed = dynamicValueOrDefault(_rotationSpeed, particle->lifeFraction, 0.0f);
    }
}

void PUGeometryRotator::affectParticle(PUParticle3D* particle, float deltaTime) {
    // A shared speed is evaluated again in each update, so it can change as the particle ages.
    const float speed = _useOwnRotationSpeed
                            ? particle->spinSpeed
                            : dynamicValueOrDefault(_rotationSpeed, particle->lifeFraction, 0.0f);
    // A speed of 10 over 0.02 seconds gives an angle of 0.2 radians. This member and _rotation are
    // scratch values, overwritten for each particle.
    _scaledRotationSpeed = speed * deltaTime;
    _rotation.setIdentity();
    _rotation.set(_rotationAxisSet ? _rotationAxis : particle->spinAxis, _scaledRotationSpeed);
    // The new turn goes on the left, so it is applied after the orientation reached so far.
    particle->orientation = _rotation * particle->orientation;
}

void PUGeometryRotator::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* rotator = static_cast<PUGeometryRotator*>(affector);
    rotator->setRotationSpeed(affector_attributes::cloneOf(_rotationSpeed));
    rotator->_useOwnRotationSpeed = _useOwnRotationSpeed;
    rotator->_rotationAxis = _rotationAxis;
    // Without this flag the copy would ignore the common axis and use the random ones.
    rotator->_rotationAxisSet = _rotationAxisSet;
}

}  // namespace bolt
