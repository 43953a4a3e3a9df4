#include "bolt/particle3d/observers/PUObserverTranslator.h"

#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/observers/PUComponentChildren.h"
#include "bolt/particle3d/observers/PUObserver.h"
#include "bolt/particle3d/observers/PUObserverRegistry.h"
#include "bolt/particle3d/observers/PUSingleValue.h"

namespace bolt {

namespace observer_translator_detail {

struct ParticleTypeWord {
    unsigned keyword;
    int particleType;
};

const ParticleTypeWord PARTICLE_TYPE_WORDS[] = {
    {KW_VISUAL_PARTICLE, PUObserver::PARTICLE_TYPE_VISUAL},
    {KW_TECHNIQUE_PARTICLE, PUObserver::PARTICLE_TYPE_TECHNIQUE},
    {KW_EMITTER_PARTICLE, PUObserver::PARTICLE_TYPE_EMITTER},
    {KW_AFFECTOR_PARTICLE, PUObserver::PARTICLE_TYPE_AFFECTOR},
    {KW_SYSTEM_PARTICLE, PUObserver::PARTICLE_TYPE_SYSTEM},
};

}  // namespace observer_translator_detail

void PUObserverTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    _observer = nullptr;
    if (node == nullptr || node->type != PUAbstractNode::Object) {
        return;
    }
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    // The compiler takes the first word after the keyword as the object's name: here, the type.
    const std::string& type = object->name;
    if (type.empty()) {
        return;
    }
    PUObserverRegistry* registry = PUObserverRegistry::getInstance();
    PUScriptTranslator* kindTranslator = registry->getTranslator(type);
    PUObserver* observer = kindTranslator != nullptr ? registry->createObserver(type) : nullptr;
    if (observer == nullptr) {
        return;
    }
    _observer = observer;
    observer->setObserverType(type);
    if (object->parent != nullptr && object->parent->context != nullptr) {
        static_cast<PUParticleSystem3D*>(object->parent->context)->addObserver(observer);
    }
    if (!object->values.empty()) {
        observer->setName(object->values.front()->getText());
    }
    object->context = observer;

    translateComponentChildren(compiler, object, kindTranslator,
                               [observer](PUPropertyAbstractNode* property) { return handleCommonProperty(observer, property); });
}

bool PUObserverTranslator::handleCommonProperty(PUObserver* observer, PUPropertyAbstractNode* property) {
    if (isKeyword(property, KW_ENABLED)) {
        bool enabled = true;
        if (readSingleBool(property, enabled)) {
            observer->setEnabled(enabled);
        }
        return true;
    }
    if (isKeyword(property, KW_OBSERVE_PARTICLE_TYPE)) {
        std::string word;
        if (readSingleWord(property, word)) {
            for (const auto& entry : observer_translator_detail::PARTICLE_TYPE_WORDS) {
                if (PUScriptKeywordTable::matches(word, entry.keyword)) {
                    observer->setParticleTypeToObserve(entry.particleType);
                    break;
                }
            }
        }
        return true;
    }
    if (isKeyword(property, KW_OBSERVE_INTERVAL)) {
        float interval = 0.0f;
        if (readSingleFloat(property, interval)) {
            observer->setObserveInterval(interval);
        }
        return true;
    }
    if (isKeyword(property, KW_OBSERVE_UNTIL_EVENT)) {
        bool untilEvent = false;
        if (readSingleBool(property, untilEvent)) {
            observer->setObserveUntilEvent(untilEvent);
        }
        return true;
    }
    return false;
}

}  // namespace bolt
