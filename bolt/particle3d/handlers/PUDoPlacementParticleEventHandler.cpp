/*
 * Makes a named emitter emit a batch when an event fires and copies chosen attributes of the
 * triggering particle onto the new ones. handle finds the emitter if needed, registers the handler
 * as a listener of the technique holding it, publishes the trigger in _baseParticle and forces the
 * emission. The technique then reports new particles to onParticleEmitted, which does the copying.
 * _baseParticle is the link between the two methods and is null outside the forced emission, and
 * forgetEmitter undoes the registration.
 */
#include "bolt/particle3d/handlers/PUDoPlacementParticleEventHandler.h"

#include <algorithm>

#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/emitters/PUEmitter.h"
#include "bolt/particle3d/handlers/PUTechniqueLookup.h"

namespace bolt {

namespace placement_handler_detail {

using Flag = void (PUDoPlacementParticleEventHandler::*)(bool);

// Ties a script keyword to the setter of its flag, so the translator can handle all inherit
// properties in one loop.
struct InheritKeyword {
    unsigned keyword;
    Flag set;
};

// An inherit flag has to be listed here to be settable from a script; copyAttributesTo and
// onParticleEmitted need their own line for it too.
const InheritKeyword INHERIT_KEYWORDS[] = {
    {KW_INHERIT_POSITION, &PUDoPlacementParticleEventHandler::setInheritPosition},
    {KW_INHERIT_DIRECTION, &PUDoPlacementParticleEventHandler::setInheritDirection},
    {KW_INHERIT_ORIENTATION, &PUDoPlacementParticleEventHandler::setInheritOrientation},
    {KW_INHERIT_TIME_TO_LIVE, &PUDoPlacementParticleEventHandler::setInheritTimeToLive},
    {KW_INHERIT_MASS, &PUDoPlacementParticleEventHandler::setInheritMass},
    {KW_INHERIT_TEXTURE_COORD, &PUDoPlacementParticleEventHandler::setInheritTextureCoordinate},
    {KW_INHERIT_COLOUR, &PUDoPlacementParticleEventHandler::setInheritColour},
    {KW_INHERIT_WIDTH, &PUDoPlacementParticleEventHandler::setInheritParticleWidth},
    {KW_INHERIT_HEIGHT, &PUDoPlacementParticleEventHandler::setInheritParticleHeight},
    {KW_INHERIT_DEPTH, &PUDoPlacementParticleEventHandler::setInheritParticleDepth},
};

}  // namespace placement_handler_detail

PUDoPlacementParticleEventHandler* PUDoPlacementParticleEventHandler::create() {
    auto* handler = new PUDoPlacementParticleEventHandler();
    handler->autorelease();
    return handler;
}

PUDoPlacementParticleEventHandler::~PUDoPlacementParticleEventHandler() {
    // A technique does not retain its listeners: leave before the pointer dangles.
    forgetEmitter();
}

void PUDoPlacementParticleEventHandler::forgetEmitter() {
    // The weak reference yields null once the technique is gone, and then there is no listener
    // list left to leave.
    if (PUParticleSystem3D* holder = _emitterTechnique.get()) {
        holder->removeListener(this);
    }
    // Resetting all three members puts the handler back in its initial state, so the next handle
    // searches again and a second call here does nothing more.
    _emitterTechnique.reset();
    _forceEmitter.reset();
    _emitterFound = false;
}

void PUDoPlacementParticleEventHandler::setNumberOfParticles(unsigned count) {
    // A request for 25000 is stored as 10000, while 0 stays 0.
    _numberOfParticles = std::min(count, MAX_PARTICLES_PER_EVENT);
}

void PUDoPlacementParticleEventHandler::findEmitter(PUParticleSystem3D* technique) {
    PUParticleSystem3D* holder = nullptr;
    // The search also reports through holder which technique has the emitter; it may be a sibling
    // of the one passed in, and it is the one to listen to.
    PUEmitter* emitter = findInTechniques(
        technique, [this](PUParticleSystem3D* system) { return system->getEmitter(_forceEmitterName); },
        &holder);
    // Nothing is stored on failure, so _emitterFound stays false and the next event tries again.
    if (emitter == nullptr) {
        return;
    }
    _emitterTechnique = holder;
    _forceEmitter = emitter;
    // Runs once per successful search, since handle calls findEmitter only while _emitterFound is
    // false; forgetEmitter makes the matching removeListener call.
    holder->addListener(this);
    _emitterFound = true;
}

void PUDoPlacementParticleEventHandler::handle(PUParticleSystem3D* technique, PUParticle3D* particle,
                                               float elapsed) {
    if (particle == nullptr) {
        return;
    }
    // Either link can die alone: if only the emitter went, the technique still lists this handler,
    // and forgetEmitter takes it off before a new search adds it again.
    if (_emitterFound && (!_emitterTechnique || !_forceEmitter)) {
        forgetEmitter();  // the technique or its emitter is gone since it was found
    }
    if (!_emitterFound) {
        findEmitter(technique);
    }
    PUParticleSystem3D* holder = _emitterTechnique.get();
    PUEmitter* emitter = _forceEmitter.get();
    // Covers a search that has just failed as well as links that are empty.
    if (holder == nullptr || emitter == nullptr) {
        return;
    }
    // Must be set before forceEmission, because onParticleEmitted ignores particles while it is
    // null.
    _baseParticle = particle;
    holder->forceEmission(emitter, _numberOfParticles);
    // Cleared at once: the trigger belongs to the technique, and later ordinary emissions of the
    // same emitter must not inherit from it.
    _baseParticle = nullptr;
}

void PUDoPlacementParticleEventHandler::onParticleEmitted(PUParticleSystem3D* technique,
                                                          PUParticle3D* particle) {
    // The listener hears of the whole technique's emissions, so a particle counts only during this
    // handler's own emission and only if it came from the forced emitter.
    if (particle == nullptr || _baseParticle == nullptr || particle->emittedBy != _forceEmitter.get()) {
        return;
    }
    const PUParticle3D& base = *_baseParticle;
    // Orientation, texture frame, colour and size are copied only between two visual particles;
    // position, direction, life and mass are copied for any kind.
    const bool bothVisual = particle->kind == PUParticle3D::VISUAL && base.kind == PUParticle3D::VISUAL;
    if (_inheritPosition) {
        particle->position = base.position;
        // The base's current position, not its own emission position, becomes the new particle's
        // starting point.
        particle->emissionPosition = base.position;
    }
    if (_inheritDirection) {
        particle->motion = base.motion;
        // Likewise the base's present motion counts as the emission direction, even if it has
        // turned since it was emitted.
        particle->emissionDirection = base.motion;
        particle->emissionDirectionLength = base.emissionDirectionLength;
        particle->emissionSpeed = base.emissionSpeed;
        particle->emissionMotionLength = base.emissionMotionLength;
    }
    if (_inheritOrientation && bothVisual) {
        particle->orientation = base.orientation;
        particle->emissionOrientation = base.emissionOrientation;
    }
    if (_inheritTimeToLive) {
        // The life values move together to stay consistent: a base with 2 of 4 seconds left gives
        // a particle that also has 2 of 4 left, not a fresh 4.
        particle->lifeLeft = base.lifeLeft;
        particle->lifeSpan = base.lifeSpan;
        particle->lifeFraction = base.lifeFraction;
    }
    if (_inheritMass) {
        particle->mass = base.mass;
    }
    if (_inheritTextureCoordinate && bothVisual) {
        particle->frameTime = base.frameTime;
        particle->frameTimeElapsed = base.frameTimeElapsed;
        particle->frameIndex = base.frameIndex;
        particle->frameStepForward = base.frameStepForward;
    }
    if (_inheritColour && bothVisual) {
        particle->color = base.color;
        particle->emissionColor = base.emissionColor;
    }
    // An extent of 0 leaves the particle's own: the base's 0 is not inherited.
    if (_inheritParticleWidth && bothVisual) {
        // Each call passes the particle's current values for the other two extents, so any mix of
        // the three flags works without one undoing another.
        particle->setOwnSize(base.width, particle->height, particle->depth);
    }
    if (_inheritParticleHeight && bothVisual) {
        particle->setOwnSize(particle->width, base.height, particle->depth);
    }
    if (_inheritParticleDepth && bothVisual) {
        particle->setOwnSize(particle->width, particle->height, base.depth);
    }
}

void PUDoPlacementParticleEventHandler::copyAttributesTo(PUEventHandler* eventHandler) {
    PUEventHandler::copyAttributesTo(eventHandler);
    // Only settings are copied. The emitter links, _emitterFound and _baseParticle stay out, so
    // the copy searches for itself and registers itself as a listener.
    auto* target = static_cast<PUDoPlacementParticleEventHandler*>(eventHandler);
    target->_forceEmitterName = _forceEmitterName;
    target->_numberOfParticles = _numberOfParticles;
    target->_inheritPosition = _inheritPosition;
    target->_inheritDirection = _inheritDirection;
    target->_inheritOrientation = _inheritOrientation;
    target->_inheritTimeToLive = _inheritTimeToLive;
    target->_inheritMass = _inheritMass;
    target->_inheritTextureCoordinate = _inheritTextureCoordinate;
    target->_inheritColour = _inheritColour;
    target->_inheritParticleWidth = _inheritParticleWidth;
    target->_inheritParticleHeight = _inheritParticleHeight;
    target->_inheritParticleDepth = _inheritParticleDepth;
}

bool PUDoPlacementParticleEventHandlerTranslator::handleChildProperty(PUScriptCompiler* compiler,
                                                                      PUAbstractNode* node) {
    auto* handler = handlerOf<PUDoPlacementParticleEventHandler>(node);
    if (handler == nullptr) {
        return false;
    }
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    if (isKeyword(property, KW_FORCE_EMITTER)) {
        std::string name;
        if (!readSingleWord(node, name)) {
            return false;
        }
        handler->setForceEmitterName(name);
        return true;
    }
    if (isKeyword(property, KW_NUMBER_OF_PARTICLES)) {
        unsigned count = 0;
        if (!readSingleUInt(node, count)) {
            return false;
        }
        handler->setNumberOfParticles(count);
        return true;
    }
    // The first matching keyword decides: its value is either applied or, if it is not a single
    // boolean, the property is refused with the flag unchanged.
    for (const auto& entry : placement_handler_detail::INHERIT_KEYWORDS) {
        if (isKeyword(property, entry.keyword)) {
            bool inherit = false;
            if (!readSingleBool(node, inherit)) {
                return false;
            }
            (handler->*entry.set)(inherit);
            return true;
        }
    }
    return false;
}

}  // namespace bolt
