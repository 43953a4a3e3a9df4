/*
 * Sets the frozen flag on the event's particle, leaving its motion and remaining life as they are;
 * an event without a particle does nothing.
 */
#include "bolt/particle3d/handlers/PUDoFreezeEventHandler.h"

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUDoFreezeEventHandler* PUDoFreezeEventHandler::create() {
    auto* handler = new PUDoFreezeEventHandler();
    handler->autorelease();
    return handler;
}

void PUDoFreezeEventHandler::handle(PUParticleSystem3D* technique, PUParticle3D* particle, float elapsed) {
    if (particle != nullptr) {
        particle->frozen = true;
    }
}

}  // namespace bolt
