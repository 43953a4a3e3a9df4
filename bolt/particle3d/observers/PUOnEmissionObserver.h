#pragma once

#include "bolt/particle3d/observers/PUObserverKindTranslator.h"

namespace bolt {

// Fires for a particle when it was emitted in this update.
class PUOnEmissionObserver : public PUObserver {
public:
    static PUOnEmissionObserver* create();

    bool checkCondition(PUParticle3D* particle, float elapsed) override;
};

// "OnEmission" has no properties of its own.
class PUOnEmissionObserverTranslator : public PUObserverKindTranslator {};

}  // namespace bolt
