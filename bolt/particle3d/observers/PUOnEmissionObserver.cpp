/*
 * Tests the emitted bit in a particle's event mask; other bits may be set beside it, and a null
 * particle never passes.
 */
#include "bolt/particle3d/observers/PUOnEmissionObserver.h"

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUOnEmissionObserver* PUOnEmissionObserver::create() {
    auto* observer = new PUOnEmissionObserver();
    observer->autorelease();
    return observer;
}

bool PUOnEmissionObserver::checkCondition(PUParticle3D* particle, float elapsed) {
    return particle != nullptr && (particle->events & PUParticle3D::EVENT_EMITTED) != 0;
}

}  // namespace bolt
