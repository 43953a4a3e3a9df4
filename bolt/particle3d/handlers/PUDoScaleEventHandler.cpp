/*
 * Changes the particle's remaining life or its motion in proportion to the elapsed time, by
 * whichever scale type is set. Both cases work on the current value, so repeated events compound.
 * The translator accepts a fraction and a type word.
 */
#include "bolt/particle3d/handlers/PUDoScaleEventHandler.h"

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUDoScaleEventHandler* PUDoScaleEventHandler::create() {
    auto* handler = new PUDoScaleEventHandler();
    handler->autorelease();
    return handler;
}

void PUDoScaleEventHandler::handle(PUParticleSystem3D* technique, PUParticle3D* particle, float elapsed) {
    if (particle == nullptr) {
        return;
    }
    if (_scaleType == SCALE_TIME_TO_LIVE) {
        // With fraction 0.2, elapsed 0.5 and 10 left, this takes off 1 and leaves 9; the same
        // event again leaves 8.1.
        particle->lifeLeft -= _scaleFraction * elapsed * particle->lifeLeft;
    } else if (_scaleType == SCALE_VELOCITY) {
        // Works on a copy because scale changes the vector in place. With 0.2 and 0.5, a motion of
        // (10, 0, 0) becomes (11, 0, 0), keeping its direction.
        Vec3 increase = particle->motion;
        increase.scale(_scaleFraction * elapsed);
        particle->motion.add(increase);
    }
}

void PUDoScaleEventHandler::copyAttributesTo(PUEventHandler* eventHandler) {
    PUEventHandler::copyAttributesTo(eventHandler);
    auto* target = static_cast<PUDoScaleEventHandler*>(eventHandler);
    target->_scaleFraction = _scaleFraction;
    target->_scaleType = _scaleType;
}

bool PUDoScaleEventHandlerTranslator::handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* handler = handlerOf<PUDoScaleEventHandler>(node);
    if (handler == nullptr) {
        return false;
    }
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    if (isKeyword(property, KW_SCALE_FRACTION)) {
        float fraction = 0.0f;
        if (!readSingleFloat(node, fraction)) {
            return false;
        }
        handler->setScaleFraction(fraction);
        return true;
    }
    std::string word;
    if (!isKeyword(property, KW_SCALE_TYPE) || !readSingleWord(node, word)) {
        return false;
    }
    // Either spelling of the word selects the same type.
    if (PUScriptKeywordTable::matches(word, KW_TIME_TO_LIVE) ||
        PUScriptKeywordTable::matches(word, KW_ST_TIME_TO_LIVE)) {
        handler->setScaleType(PUDoScaleEventHandler::SCALE_TIME_TO_LIVE);
        return true;
    }
    if (PUScriptKeywordTable::matches(word, KW_VELOCITY) ||
        PUScriptKeywordTable::matches(word, KW_ST_VELOCITY)) {
        handler->setScaleType(PUDoScaleEventHandler::SCALE_VELOCITY);
        return true;
    }
    // An unknown type word is refused and the earlier type stays.
    return false;
}

}  // namespace bolt
