/*
 * Provides a base behaviour that can be cloned and a slave version that makes a particle follow a
 * master. Both clone methods create a fresh object and pass it to copyAttributesTo.
 */
#include "bolt/particle3d/core/PUBehaviour.h"

#include <new>

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUBehaviour* PUBehaviour::create() {
    auto* behaviour = new (std::nothrow) PUBehaviour();
    if (behaviour) behaviour->autorelease();
    return behaviour;
}

PUBehaviour* PUBehaviour::clone() {
    // The clone is autoreleased, so a caller that keeps it has to retain it.
    PUBehaviour* behaviour = create();
    if (behaviour) copyAttributesTo(behaviour);
    return behaviour;
}

void PUBehaviour::copyAttributesTo(PUBehaviour* behaviour) {
    if (!behaviour) return;
    // The copy points to the same particle system.
    behaviour->_particleSystem = _particleSystem;
    behaviour->_behaviourType = _behaviourType;
    behaviour->_behaviourScale = _behaviourScale;
}

PUSlaveBehaviour* PUSlaveBehaviour::create() {
    auto* behaviour = new (std::nothrow) PUSlaveBehaviour();
    if (behaviour) behaviour->autorelease();
    return behaviour;
}

void PUSlaveBehaviour::updateParticle(PUParticle3D* particle, float /*deltaTime*/) {
    // Once the master is gone or has expired, the slave keeps its own position and motion.
    if (!masterParticle || masterParticle->hasEvent(PUParticle3D::EVENT_EXPIRED)) return;
    particle->position = masterParticle->position;
    particle->motion = masterParticle->motion;
}

PUSlaveBehaviour* PUSlaveBehaviour::clone() {
    PUSlaveBehaviour* behaviour = create();
    if (behaviour) copyAttributesTo(behaviour);
    return behaviour;
}

// The master particle is not copied, so a clone has to be given one separately.
void PUSlaveBehaviour::copyAttributesTo(PUBehaviour* behaviour) { PUBehaviour::copyAttributesTo(behaviour); }

}  // namespace bolt
