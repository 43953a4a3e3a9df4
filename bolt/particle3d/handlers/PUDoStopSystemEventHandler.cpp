/*
 * Stops the whole parent system, not just the technique in which the event fired. A null technique
 * or one without a parent makes the event a no-op, and the particle plays no part.
 */
#include "bolt/particle3d/handlers/PUDoStopSystemEventHandler.h"

#include "bolt/particle3d/core/PUParticleSystem3D.h"

namespace bolt {

PUDoStopSystemEventHandler* PUDoStopSystemEventHandler::create() {
    auto* handler = new PUDoStopSystemEventHandler();
    handler->autorelease();
    return handler;
}

void PUDoStopSystemEventHandler::handle(PUParticleSystem3D* technique, PUParticle3D* particle,
                                        float elapsed) {
    PUParticleSystem3D* system = technique != nullptr ? technique->getParentParticleSystem() : nullptr;
    if (system != nullptr) {
        system->stopParticleSystem();
    }
}

}  // namespace bolt
