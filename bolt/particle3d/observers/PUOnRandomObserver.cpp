/*
 * Fires by chance. preUpdate makes the one test of the update, and since the class's
 * updateParticle is empty, the number of particles has no effect on how often it fires.
 */
#include "bolt/particle3d/observers/PUOnRandomObserver.h"

#include "bolt/particle3d/core/PURandom.h"

namespace bolt {

PUOnRandomObserver* PUOnRandomObserver::create() {
    auto* observer = new PUOnRandomObserver();
    observer->autorelease();
    return observer;
}

void PUOnRandomObserver::preUpdate(float elapsed) {
    PUObserver::preUpdate(elapsed);
    testAndHandle(nullptr, elapsed);
}

bool PUOnRandomObserver::checkCondition(PUParticle3D* particle, float elapsed) {
    // The comparison is strict: with the default threshold 0.5 a draw of 0.6 fires and a draw of
    // exactly 0.5 does not.
    return pu_random::randomFraction() > _threshold;
}

void PUOnRandomObserver::copyAttributesTo(PUObserver* observer) {
    PUObserver::copyAttributesTo(observer);
    static_cast<PUOnRandomObserver*>(observer)->_threshold = _threshold;
}

bool PUOnRandomObserverTranslator::handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* observer = observerOf<PUOnRandomObserver>(node);
    float threshold = 0.0f;
    if (observer == nullptr || !isKeyword(static_cast<PUPropertyAbstractNode*>(node), KW_RANDOM_THRESHOLD) ||
        !readSingleFloat(node, threshold)) {
        return false;
    }
    observer->setThreshold(threshold);
    return true;
}

}  // namespace bolt
