/*
 * Compares a particle's current speed with a limit that is worked out anew for each test, so a
 * change of the technique's velocity scale takes effect at once. Both the particle and the
 * technique are needed; without either the test fails.
 */
#include "bolt/particle3d/observers/PUOnVelocityObserver.h"

#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"

namespace bolt {

PUOnVelocityObserver* PUOnVelocityObserver::create() {
    auto* observer = new PUOnVelocityObserver();
    observer->autorelease();
    return observer;
}

bool PUOnVelocityObserver::checkCondition(PUParticle3D* particle, float elapsed) {
    if (particle == nullptr || _particleSystem == nullptr) {
        return false;
    }
    // A threshold of 10 under a velocity scale of 2 gives a limit of 20.
    const float limit = _particleSystem->getParticleSystemScaleVelocity() * _threshold;
    return puCompareWithinTolerance(particle->currentSpeed(), limit, _comparison);
}

void PUOnVelocityObserver::copyAttributesTo(PUObserver* observer) {
    PUObserver::copyAttributesTo(observer);
    auto* target = static_cast<PUOnVelocityObserver*>(observer);
    copyThresholdComparisonTo(*target);
}

bool PUOnVelocityObserverTranslator::handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* observer = observerOf<PUOnVelocityObserver>(node);
    if (observer == nullptr ||
        !isKeyword(static_cast<PUPropertyAbstractNode*>(node), KW_VELOCITY_THRESHOLD)) {
        return false;
    }
    return readThresholdComparison(node, observer);
}

}  // namespace bolt
