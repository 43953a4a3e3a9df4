#pragma once

#include "bolt/particle3d/observers/PUObserverKindTranslator.h"

namespace bolt {

// Fires for a particle when it collided in this update.
class PUOnCollisionObserver : public PUObserver {
public:
    static PUOnCollisionObserver* create();

    bool checkCondition(PUParticle3D* particle, float elapsed) override;
};

// "OnCollision" has no properties of its own.
class PUOnCollisionObserverTranslator : public PUObserverKindTranslator {};

}  // namespace bolt
