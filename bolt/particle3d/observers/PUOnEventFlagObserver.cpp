/*
 * Fires on a script-chosen mask of particle event bits, which the translator reads and stores in
 * the observer.
 */
#include "bolt/particle3d/observers/PUOnEventFlagObserver.h"

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUOnEventFlagObserver* PUOnEventFlagObserver::create() {
    auto* observer = new PUOnEventFlagObserver();
    observer->autorelease();
    return observer;
}

bool PUOnEventFlagObserver::checkCondition(PUParticle3D* particle, float elapsed) {
    // One shared bit is enough: mask 5 (expired or collided) passes a particle whose events are 4
    // or 6, but not 2.
    return particle != nullptr && (particle->events & _eventFlag) != 0;
}

void PUOnEventFlagObserver::copyAttributesTo(PUObserver* observer) {
    PUObserver::copyAttributesTo(observer);
    static_cast<PUOnEventFlagObserver*>(observer)->_eventFlag = _eventFlag;
}

bool PUOnEventFlagObserverTranslator::handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* observer = observerOf<PUOnEventFlagObserver>(node);
    unsigned flag = 0;
    // The keyword is checked before the value is read, and a failed read leaves the mask
    // unchanged.
    if (observer == nullptr || !isKeyword(static_cast<PUPropertyAbstractNode*>(node), KW_EVENT_FLAG) ||
        !readSingleUInt(node, flag)) {
        return false;
    }
    observer->setEventFlag(flag);
    return true;
}

}  // namespace bolt
