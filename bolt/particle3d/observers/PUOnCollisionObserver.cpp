/*
 * Tests the collided bit in a particle's event mask; other bits may be set beside it, and a null
 * particle never passes.
 */
#include "bolt/particle3d/observers/PUOnCollisionObserver.h"

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUOnCollisionObserver* PUOnCollisionObserver::create() {
    auto* observer = new PUOnCollisionObserver();
    observer->autorelease();
    return observer;
}

bool PUOnCollisionObserver::checkCondition(PUParticle3D* particle, float elapsed) {
    return particle != nullptr && (particle->events & PUParticle3D::EVENT_COLLIDED) != 0;
}

}  // namespace bolt
