/*
 * Turns an observer object of a particle script into a PUObserver attached to its technique. The
 * generic translateComponentNode does the walk: ObserverFamily gives it the registry lookups, the
 * type setter and the attach step, and handleCommonProperty gives it the shared keywords. The
 * result is kept in _observer, which each translation overwrites.
 */
#include "bolt/particle3d/observers/PUObserverTranslator.h"

#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/observers/PUComponentTranslation.h"
#include "bolt/particle3d/observers/PUObserver.h"
#include "bolt/particle3d/observers/PUObserverRegistry.h"
#include "bolt/particle3d/observers/PUSingleValue.h"

namespace bolt {

namespace observer_translator_detail {

struct ParticleTypeWord {
    unsigned keyword;
    int particleType;
};

// Maps script words to the observer's particle type constants. handleCommonProperty scans it in
// order and takes the first match, so a new type needs only a new row here.
const ParticleTypeWord PARTICLE_TYPE_WORDS[] = {
    {KW_VISUAL_PARTICLE, PUObserver::PARTICLE_TYPE_VISUAL},
    {KW_TECHNIQUE_PARTICLE, PUObserver::PARTICLE_TYPE_TECHNIQUE},
    {KW_EMITTER_PARTICLE, PUObserver::PARTICLE_TYPE_EMITTER},
    {KW_AFFECTOR_PARTICLE, PUObserver::PARTICLE_TYPE_AFFECTOR},
    {KW_SYSTEM_PARTICLE, PUObserver::PARTICLE_TYPE_SYSTEM},
};

// Static hooks for the translateComponentNode template, which takes this type as its parameter
// instead of an object.
struct ObserverFamily {
    using Component = PUObserver;
    using Parent = PUParticleSystem3D;
    static PUScriptTranslator* kindTranslator(const std::string& type) {
        return PUObserverRegistry::getInstance()->getTranslator(type);
    }
    static PUObserver* create(const std::string& type) {
        return PUObserverRegistry::getInstance()->createObserver(type);
    }
    static void setType(PUObserver* observer, const std::string& type) { observer->setObserverType(type); }
    static void attach(PUParticleSystem3D* technique, PUObserver* observer) {
        technique->addObserver(observer);
    }
};

}  // namespace observer_translator_detail

void PUObserverTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    _observer = translateComponentNode<observer_translator_detail::ObserverFamily>(compiler, node,
                                                                                   &handleCommonProperty);
}

bool PUObserverTranslator::handleCommonProperty(PUObserver* observer, PUPropertyAbstractNode* property) {
    if (isKeyword(property, KW_ENABLED)) {
        bool enabled = true;
        if (readSingleBool(property, enabled)) {
            observer->setEnabled(enabled);
        }
        // The keyword is claimed even when its value did not convert. The observer then keeps its
        // former setting.
        return true;
    }
    if (isKeyword(property, KW_OBSERVE_PARTICLE_TYPE)) {
        std::string word;
        if (readSingleWord(property, word)) {
            // A word that matches no row changes nothing, yet the property still counts as
            // handled.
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
    // False means that the property is not a common one, not that a value was bad.
    return false;
}

}  // namespace bolt
