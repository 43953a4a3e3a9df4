/*
 * Tests the expired bit in a particle's event mask; other bits may be set beside it, and a null
 * particle never passes.
 */
#include "bolt/particle3d/observers/PUOnExpireObserver.h"

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUOnExpireObserver* PUOnExpireObserver::create() {
    auto* observer = new PUOnExpireObserver();
    observer->autorelease();
    return observer;
}

bool PUOnExpireObserver::checkCondition(PUParticle3D* particle, float elapsed) {
    return particle != nullptr && (particle->events & PUParticle3D::EVENT_EXPIRED) != 0;
}

}  // namespace bolt
