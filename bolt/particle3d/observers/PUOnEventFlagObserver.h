#pragma once

#include <cstdint>

#include "bolt/particle3d/observers/PUObserverKindTranslator.h"

namespace bolt {

// Fires for a particle whose event bits of this update meet the flag mask (1 expired, 2 emitted,
// 4 collided); the default mask 0 never fires.
class PUOnEventFlagObserver : public PUObserver {
public:
    static PUOnEventFlagObserver* create();

    bool checkCondition(PUParticle3D* particle, float elapsed) override;
    void copyAttributesTo(PUObserver* observer) override;

    uint32_t getEventFlag() const { return _eventFlag; }
    void setEventFlag(uint32_t eventFlag) { _eventFlag = eventFlag; }

private:
    uint32_t _eventFlag = 0;
};

// "event_flag" <unsigned mask>.
class PUOnEventFlagObserverTranslator : public PUObserverKindTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
