#pragma once

#include "bolt/particle3d/observers/PUObserverKindTranslator.h"

namespace bolt {

// Fires for a particle when its expired bit is set, in the update in which it expired.
class PUOnExpireObserver : public PUObserver {
public:
    static PUOnExpireObserver* create();

    bool checkCondition(PUParticle3D* particle, float elapsed) override;
};

// "OnExpire" has no properties of its own.
class PUOnExpireObserverTranslator : public PUObserverKindTranslator {};

}  // namespace bolt
