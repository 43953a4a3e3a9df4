#pragma once

#include "bolt/particle3d/handlers/PUEventHandlerKindTranslator.h"

namespace bolt {

// Stops the technique's parent system; a technique without one is left running.
class PUDoStopSystemEventHandler : public PUEventHandler {
public:
    static PUDoStopSystemEventHandler* create();

    void handle(PUParticleSystem3D* technique, PUParticle3D* particle, float elapsed) override;
};

// "DoStopSystem" has no properties.
class PUDoStopSystemEventHandlerTranslator : public PUEventHandlerKindTranslator {};

}  // namespace bolt
