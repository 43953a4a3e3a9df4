/*
 * Detects the moment when a technique runs empty: updateParticle notes that particles were seen,
 * and postUpdate fires once none is left alive.
 */
#include "bolt/particle3d/observers/PUOnClearObserver.h"

#include "bolt/particle3d/core/PUParticleSystem3D.h"

namespace bolt {

PUOnClearObserver* PUOnClearObserver::create() {
    auto* observer = new PUOnClearObserver();
    observer->autorelease();
    return observer;
}

void PUOnClearObserver::onSystemStart() {
    PUObserver::onSystemStart();
    _sawParticles = false;
}

void PUOnClearObserver::updateParticle(PUParticle3D* particle, float elapsed, bool firstParticle) {
    if (firstParticle) {
        _sawParticles = true;
    }
}

void PUOnClearObserver::postUpdate(float elapsed) {
    if (_sawParticles && _particleSystem != nullptr && _particleSystem->getAliveParticleCount() <= 0) {
        runEventHandlers(nullptr, elapsed);
        // Without this reset the handlers would run again in every later update of the empty
        // technique.
        _sawParticles = false;
    }
}

}  // namespace bolt
