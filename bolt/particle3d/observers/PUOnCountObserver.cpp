/*
 * Numbers emitted particles and compares each number with the threshold. _count holds the number
 * of the next emitted particle, so it starts at 1 and is advanced after the comparison.
 */
#include "bolt/particle3d/observers/PUOnCountObserver.h"

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUOnCountObserver* PUOnCountObserver::create() {
    auto* observer = new PUOnCountObserver();
    observer->autorelease();
    return observer;
}

void PUOnCountObserver::onSystemStart() {
    PUObserver::onSystemStart();
    _count = 1;
}

bool PUOnCountObserver::checkCondition(PUParticle3D* particle, float elapsed) {
    if (particle == nullptr || (particle->events & PUParticle3D::EVENT_EMITTED) == 0) {
        return false;
    }
    switch (_comparison) {
        case PUComparisonOperator::GREATER_THAN:
            // Once past the threshold the count stands still: with threshold 3 it stops at 4, and
            // every further emission fires.
            if (_count > _threshold) {
                return true;
            }
            ++_count;
            return false;
        case PUComparisonOperator::LESS_THAN:
            // The count stops at the threshold, so it cannot wrap round and start firing again.
            if (_count >= _threshold) {
                return false;
            }
            ++_count;
            return true;
        default: {
            const bool reached = _count == _threshold;
            ++_count;
            return reached;
        }
    }
}

void PUOnCountObserver::copyAttributesTo(PUObserver* observer) {
    PUObserver::copyAttributesTo(observer);
    auto* target = static_cast<PUOnCountObserver*>(observer);
    // The running count is copied too, so the copy continues from it until onSystemStart sets it
    // back to 1.
    target->_count = _count;
    copyThresholdComparisonTo(*target);
}

bool PUOnCountObserverTranslator::handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* observer = observerOf<PUOnCountObserver>(node);
    if (observer == nullptr || !isKeyword(static_cast<PUPropertyAbstractNode*>(node), KW_COUNT_THRESHOLD)) {
        return false;
    }
    return readThresholdComparison(node, observer);
}

}  // namespace bolt
