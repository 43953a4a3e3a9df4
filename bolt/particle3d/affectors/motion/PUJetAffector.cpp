/*
 * Speeds particles up in proportion to their current motion, using an acceleration looked up by
 * life fraction. The affector owns that attribute from construction to destruction, and every
 * change goes through replace, which releases the old one.
 */
#include "bolt/particle3d/affectors/motion/PUJetAffector.h"

#include "bolt/particle3d/affectors/kinds/PUAffectorAttributes.h"
#include "bolt/particle3d/core/PUDynamicAttribute.h"
#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUJetAffector::PUJetAffector() : _acceleration(affector_attributes::fixedValue(1.0f)) {}

PUJetAffector::~PUJetAffector() {
    // Replacing with null releases the attribute still held.
    affector_attributes::replace(_acceleration, nullptr);
}

PUJetAffector* PUJetAffector::create() {
    auto* affector = new (std::nothrow) PUJetAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PUJetAffector::setAcceleration(PUDynamicAttribute* acceleration) {
    affector_attributes::replace(_acceleration, acceleration);
}

void PUJetAffector::affectParticle(PUParticle3D* particle, float deltaTime) {
    _scaled = dynamicValueOrDefault(_acceleration, particle->lifeFraction, 0.0f) * deltaTime;
    const Vec3& motion = particle->motion;
    // Scaling a zero motion would leave it zero, so a resting particle needs the emission
    // direction to start.
    if (motion.x == 0.0f && motion.y == 0.0f && motion.z == 0.0f) {
        particle->motion += particle->emissionDirection * _scaled;
    } else {
        // With acceleration 2 and a frame of 0.1, motion 10 grows by 2 to 12.
        particle->motion += particle->motion * _scaled;
    }
}

void PUJetAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* jet = static_cast<PUJetAffector*>(affector);
    // The copy gets its own clone, since both affectors release what they hold.
    jet->setAcceleration(affector_attributes::cloneOf(_acceleration));
}

}  // namespace bolt
