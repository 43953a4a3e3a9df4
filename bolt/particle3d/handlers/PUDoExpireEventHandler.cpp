/*
 * Expires the particle an event fires for by zeroing lifeLeft; nothing is removed here, and an
 * event without a particle does nothing.
 */
#include "bolt/particle3d/handlers/PUDoExpireEventHandler.h"

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUDoExpireEventHandler* PUDoExpireEventHandler::create() {
    auto* handler = new PUDoExpireEventHandler();
    handler->autorelease();
    return handler;
}

void PUDoExpireEventHandler::handle(PUParticleSystem3D* technique, PUParticle3D* particle, float elapsed) {
    if (particle != nullptr) {
        particle->lifeLeft = 0.0f;
    }
}

}  // namespace bolt
