/*
 * Swirls particles around the affector's position. preUpdate works out a single turn for the whole
 * update from the axis, the speed and the elapsed time, and affectParticle applies it to the
 * particles that are not frozen, so preUpdate has to run first.
 */
#include "bolt/particle3d/affectors/motion/PUVortexAffector.h"

#include "bolt/foundation/math/Mat4.h"
#include "bolt/particle3d/affectors/kinds/PUAffectorAttributes.h"
#include "bolt/particle3d/core/PUDynamicAttribute.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"

namespace bolt {

// A speed attribute exists from the start, so the vortex turns at 1 radian per second until
// another is set.
PUVortexAffector::PUVortexAffector() : _rotationSpeed(affector_attributes::fixedValue(1.0f)) {}

PUVortexAffector::~PUVortexAffector() {
    affector_attributes::replace(_rotationSpeed, nullptr);
}

PUVortexAffector* PUVortexAffector::create() {
    auto* affector = new (std::nothrow) PUVortexAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PUVortexAffector::setRotationSpeed(PUDynamicAttribute* rotationSpeed) {
    affector_attributes::replace(_rotationSpeed, rotationSpeed);
}

void PUVortexAffector::preUpdate(float deltaTime) {
    PUParticleSystem3D* technique = getParticleSystem();
    Vec3 axis = _rotationVector;
    // Without a technique there is neither an orientation nor a running time: the axis stays in
    // the affector's own frame and the speed is taken at time 0.
    float elapsed = 0.0f;
    if (technique) {
        Mat4 rotation;
        Mat4::createRotation(technique->getDerivedOrientation(), &rotation);
        // The axis is given in the system's frame, so it follows the system when that is turned.
        rotation.transformVector(_rotationVector, &axis);
        elapsed = technique->getTimeElapsedSinceStart();
    }
    const float speed = dynamicValueOrDefault(_rotationSpeed, elapsed, 0.0f);
    // The angle is speed times time: 2 radians per second over 0.5 seconds turns by 1 radian.
    _rotation.set(axis, speed * deltaTime);
    getDerivedPosition();
}

void PUVortexAffector::affectParticle(PUParticle3D* particle, float /*deltaTime*/) {
    if (particle->frozen) return;
    Mat4 rotation;
    Mat4::createRotation(_rotation, &rotation);
    Vec3 offset;
    // The turn is about the centre, not the world origin. With the centre at (1, 0, 0), a half
    // turn about z takes a particle from (3, 0, 0) to (-1, 0, 0).
    rotation.transformVector(particle->position - _derivedPosition, &offset);
    particle->position = _derivedPosition + offset;
    Vec3 motion;
    rotation.transformVector(particle->motion, &motion);
    particle->motion = motion;
    particle->orientation = _rotation * particle->orientation;
}

void PUVortexAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* vortex = static_cast<PUVortexAffector*>(affector);
    vortex->_rotation = _rotation;
    vortex->_rotationVector = _rotationVector;
    // The copy gets its own clone because each affector releases its speed attribute when
    // destroyed.
    vortex->setRotationSpeed(affector_attributes::cloneOf(_rotationSpeed));
}

}  // namespace bolt
