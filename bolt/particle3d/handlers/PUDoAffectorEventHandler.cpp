/*
 * Lets an event run one affector, chosen by name, on the particle that triggered it. The handler
 * keeps only the name and the pre/post flag, so handle searches again at each event and holds no
 * pointer that could outlive the affector.
 */
#include "bolt/particle3d/handlers/PUDoAffectorEventHandler.h"

#include "bolt/particle3d/affectors/PUAffector.h"
#include "bolt/particle3d/handlers/PUTechniqueLookup.h"

namespace bolt {

PUDoAffectorEventHandler* PUDoAffectorEventHandler::create() {
    auto* handler = new PUDoAffectorEventHandler();
    handler->autorelease();
    return handler;
}

void PUDoAffectorEventHandler::handle(PUParticleSystem3D* technique, PUParticle3D* particle, float elapsed) {
    PUAffector* affector = findInTechniques(
        technique, [this](PUParticleSystem3D* system) { return system->getAffector(_affectorName); });
    // A name that matches no affector turns the event into a no-op.
    if (affector == nullptr) {
        return;
    }
    // The hooks depend on the flag alone: they run even when the event carries no particle and
    // affectParticle is skipped.
    if (_prePost) {
        affector->preUpdate(elapsed);
    }
    if (particle != nullptr) {
        affector->affectParticle(particle, elapsed);
    }
    if (_prePost) {
        affector->postUpdate(elapsed);
    }
}

void PUDoAffectorEventHandler::copyAttributesTo(PUEventHandler* eventHandler) {
    PUEventHandler::copyAttributesTo(eventHandler);
    // The cast is unchecked, so the caller must pass a handler of this same class.
    auto* target = static_cast<PUDoAffectorEventHandler*>(eventHandler);
    target->_affectorName = _affectorName;
    target->_prePost = _prePost;
}

bool PUDoAffectorEventHandlerTranslator::handleChildProperty(PUScriptCompiler* compiler,
                                                             PUAbstractNode* node) {
    auto* handler = handlerOf<PUDoAffectorEventHandler>(node);
    if (handler == nullptr) {
        return false;
    }
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    if (isKeyword(property, KW_FORCE_AFFECTOR)) {
        std::string name;
        // A malformed value is refused before the setter runs, so the earlier name stays.
        if (!readSingleWord(node, name)) {
            return false;
        }
        handler->setAffectorName(name);
        return true;
    }
    bool prePost = false;
    if (isKeyword(property, KW_PRE_POST) && readSingleBool(node, prePost)) {
        handler->setPrePost(prePost);
        return true;
    }
    return false;
}

}  // namespace bolt
