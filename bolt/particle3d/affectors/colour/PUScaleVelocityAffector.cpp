/*
 * Speeds up or slows down a particle along its present direction, by an amount that a dynamic
 * attribute gives for the current time. The affector owns that attribute, which starts as a fixed
 * 1, and releases it when it is replaced or the affector is destroyed.
 */
#include "bolt/particle3d/affectors/colour/PUScaleVelocityAffector.h"

#include "bolt/particle3d/affectors/kinds/PUAffectorAttributes.h"
#include "bolt/particle3d/core/PUDynamicAttribute.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"

namespace bolt {

namespace scale_velocity_detail {

// The comparisons are strict, so a component that starts from or lands on exactly zero does not
// count as flipped.
bool flipsSign(float before, float after) {
    return (after > 0.0f && before < 0.0f) || (after < 0.0f && before > 0.0f);
}

}  // namespace scale_velocity_detail

PUScaleVelocityAffector::PUScaleVelocityAffector() : _velocityScale(affector_attributes::fixedValue(1.0f)) {}

PUScaleVelocityAffector::~PUScaleVelocityAffector() {
    affector_attributes::replace(_velocityScale, nullptr);
}

PUScaleVelocityAffector* PUScaleVelocityAffector::create() {
    auto* affector = new (std::nothrow) PUScaleVelocityAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PUScaleVelocityAffector::setVelocityScale(PUDynamicAttribute* velocityScale) {
    affector_attributes::replace(_velocityScale, velocityScale);
}

void PUScaleVelocityAffector::affectParticle(PUParticle3D* particle, float deltaTime) {
    const Vec3 motion = particle->motion;
    const float length = motion.length();
    // A particle at rest has no direction to speed up or slow down along; it stays at rest.
    if (!(length > 0.0f)) return;
    PUParticleSystem3D* technique = getParticleSystem();
    const float at =
        (_sinceStartSystem && technique) ? technique->getTimeElapsedSinceStart() : particle->lifeFraction;
    // The change is an amount of speed, not a factor: motion (3, 4, 0) has length 5, and rate -5
    // over 0.5 gives -2.5, so the motion becomes (1.5, 2, 0).
    const float change = dynamicValueOrDefault(_velocityScale, at, 0.0f) * deltaTime;
    const Vec3 direction(motion.x / length, motion.y / length, motion.z / length);
    const Vec3 next = motion + direction * change;
    if (_stopAtFlip && (scale_velocity_detail::flipsSign(motion.x, next.x) ||
                        scale_velocity_detail::flipsSign(motion.y, next.y) ||
                        scale_velocity_detail::flipsSign(motion.z, next.z))) {
        // The whole step is dropped, not clamped to zero: a change of -6 on motion (3, 4, 0)
        // leaves it at (3, 4, 0).
        return;
    }
    particle->motion = next;
}

void PUScaleVelocityAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = static_cast<PUScaleVelocityAffector*>(affector);
    // Going through the setter releases the target's own attribute; the clone keeps the two owners
    // apart.
    target->setVelocityScale(affector_attributes::cloneOf(_velocityScale));
    target->_sinceStartSystem = _sinceStartSystem;
    target->_stopAtFlip = _stopAtFlip;
}

}  // namespace bolt
