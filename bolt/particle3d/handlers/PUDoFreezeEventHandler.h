#pragma once

#include "bolt/particle3d/handlers/PUEventHandlerKindTranslator.h"

namespace bolt {

// Freezes the particle where it is: the technique no longer moves it.
class PUDoFreezeEventHandler : public PUEventHandler {
public:
    static PUDoFreezeEventHandler* create();

    void handle(PUParticleSystem3D* technique, PUParticle3D* particle, float elapsed) override;
};

// "DoFreeze" has no properties.
class PUDoFreezeEventHandlerTranslator : public PUEventHandlerKindTranslator {};

}  // namespace bolt
