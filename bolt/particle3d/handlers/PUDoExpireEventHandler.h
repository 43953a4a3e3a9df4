#pragma once

#include "bolt/particle3d/handlers/PUEventHandlerKindTranslator.h"

namespace bolt {

// Ends the particle: its remaining life drops to 0, so the technique expires it when it next reaches it.
class PUDoExpireEventHandler : public PUEventHandler {
public:
    static PUDoExpireEventHandler* create();

    void handle(PUParticleSystem3D* technique, PUParticle3D* particle, float elapsed) override;
};

// "DoExpire" has no properties.
class PUDoExpireEventHandlerTranslator : public PUEventHandlerKindTranslator {};

}  // namespace bolt
