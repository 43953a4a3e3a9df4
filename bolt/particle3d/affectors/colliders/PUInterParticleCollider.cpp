/*
 * Creates the inter-particle collider and copies its settings.
 */
#include "bolt/particle3d/affectors/colliders/PUInterParticleCollider.h"

namespace bolt {

PUParticle3DInterParticleCollider* PUParticle3DInterParticleCollider::create() {
    auto* collider = new PUParticle3DInterParticleCollider();
    collider->autorelease();
    return collider;
}

void PUParticle3DInterParticleCollider::copyAttributesTo(PUAffector* affector) {
    // The shared settings go first; the cast below then requires the target to be an
    // inter-particle collider too.
    PUBaseCollider::copyAttributesTo(affector);
    auto* target = static_cast<PUParticle3DInterParticleCollider*>(affector);
    target->_adjustment = _adjustment;
    target->_interactionType = _interactionType;
}

}  // namespace bolt
