/*
 * Fires on elapsed time, taken either from the particle or from the technique. checkCondition
 * picks the clock and leaves the comparison to puCompareWithinTolerance; preUpdate adds a test
 * without a particle while the technique is empty.
 */
#include "bolt/particle3d/observers/PUOnTimeObserver.h"

#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"

namespace bolt {

PUOnTimeObserver* PUOnTimeObserver::create() {
    auto* observer = new PUOnTimeObserver();
    observer->autorelease();
    return observer;
}

void PUOnTimeObserver::preUpdate(float elapsed) {
    PUObserver::preUpdate(elapsed);
    if (_particleSystem != nullptr && _particleSystem->getAliveParticleCount() <= 0) {
        // Limited to an empty technique. In age mode this test fails, as there is no particle to
        // take an age from.
        testAndHandle(nullptr, elapsed);
    }
}

bool PUOnTimeObserver::checkCondition(PUParticle3D* particle, float elapsed) {
    float time = 0.0f;
    if (_sinceStartSystem) {
        if (_particleSystem == nullptr) {
            return false;
        }
        time = _particleSystem->getTimeElapsedSinceStart();
    } else {
        if (particle == nullptr) {
            return false;
        }
        // Age is the part of the life already used: a life span of 5 with 3 left gives 2.
        time = particle->lifeSpan - particle->lifeLeft;
    }
    return puCompareWithinTolerance(time, _threshold, _comparison);
}

void PUOnTimeObserver::copyAttributesTo(PUObserver* observer) {
    PUObserver::copyAttributesTo(observer);
    auto* target = static_cast<PUOnTimeObserver*>(observer);
    copyThresholdComparisonTo(*target);
    target->_sinceStartSystem = _sinceStartSystem;
}

bool PUOnTimeObserverTranslator::handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* observer = observerOf<PUOnTimeObserver>(node);
    if (observer == nullptr) {
        return false;
    }
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    if (isKeyword(property, KW_ON_TIME)) {
        return readThresholdComparison(node, observer);
    }
    bool sinceStart = false;
    // A value that is not a boolean falls through to false and leaves the mode as it was.
    if (isKeyword(property, KW_SINCE_START_SYSTEM) && readSingleBool(node, sinceStart)) {
        observer->setSinceStartSystem(sinceStart);
        return true;
    }
    return false;
}

}  // namespace bolt
