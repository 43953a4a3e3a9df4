/*
 * Switches a technique, emitter, affector or observer on or off by name when an event fires. The
 * translator reduces one three-value script property to a type, a name and a flag; handle then
 * branches on the type to choose how the name is looked up. Only these settings are kept, never a
 * pointer to the component, so each event acts on whatever bears the name at that time.
 */
#include "bolt/particle3d/handlers/PUDoEnableComponentEventHandler.h"

#include "bolt/particle3d/affectors/PUAffector.h"
#include "bolt/particle3d/emitters/PUEmitter.h"
#include "bolt/particle3d/handlers/PUTechniqueLookup.h"
#include "bolt/particle3d/observers/PUObserver.h"

namespace bolt {

namespace enable_component_detail {

// Pairs a script keyword with the COMPONENT_ constant that handle switches on.
struct ComponentWord {
    unsigned keyword;
    int componentType;
};

// A new component kind needs an entry here and a case in handle; without the case the default
// branch ignores it.
const ComponentWord COMPONENT_WORDS[] = {
    {KW_TECHNIQUE_COMPONENT, PUDoEnableComponentEventHandler::COMPONENT_TECHNIQUE},
    {KW_EMITTER_COMPONENT, PUDoEnableComponentEventHandler::COMPONENT_EMITTER},
    {KW_AFFECTOR_COMPONENT, PUDoEnableComponentEventHandler::COMPONENT_AFFECTOR},
    {KW_OBSERVER_COMPONENT, PUDoEnableComponentEventHandler::COMPONENT_OBSERVER},
};

}  // namespace enable_component_detail

PUDoEnableComponentEventHandler* PUDoEnableComponentEventHandler::create() {
    auto* handler = new PUDoEnableComponentEventHandler();
    handler->autorelease();
    return handler;
}

void PUDoEnableComponentEventHandler::handle(PUParticleSystem3D* technique, PUParticle3D* particle,
                                             float elapsed) {
    if (technique == nullptr) {
        return;
    }
    switch (_componentType) {
        case COMPONENT_TECHNIQUE: {
            // Techniques are found through their common parent, so a technique without one cannot
            // switch any, not even itself.
            PUParticleSystem3D* parent = technique->getParentParticleSystem();
            if (parent == nullptr) {
                return;
            }
            for (Node* child : parent->getChildren()) {
                // Children can be nodes of other kinds; the cast yields null for those and they
                // are passed over.
                auto* sibling = dynamic_cast<PUParticleSystem3D*>(child);
                if (sibling != nullptr && sibling->getName() == _componentName) {
                    sibling->setEnabled(_componentEnabled);
                    // Only the first child with the name is switched; later ones with the same
                    // name keep their state.
                    return;
                }
            }
            return;
        }
        case COMPONENT_EMITTER:
            // The lambda is asked for one technique at a time, and a null result from the whole
            // search leaves everything unchanged. The affector and observer cases work the same
            // way.
            if (PUEmitter* emitter = findInTechniques(technique, [this](PUParticleSystem3D* system) {
                    return system->getEmitter(_componentName);
                })) {
                emitter->setEnabled(_componentEnabled);
            }
            return;
        case COMPONENT_AFFECTOR:
            if (PUAffector* affector = findInTechniques(technique, [this](PUParticleSystem3D* system) {
                    return system->getAffector(_componentName);
                })) {
                affector->setEnabled(_componentEnabled);
            }
            return;
        case COMPONENT_OBSERVER:
            if (PUObserver* observer = findInTechniques(technique, [this](PUParticleSystem3D* system) {
                    return system->getObserver(_componentName);
                })) {
                observer->setEnabled(_componentEnabled);
            }
            return;
        default:
            return;
    }
}

void PUDoEnableComponentEventHandler::copyAttributesTo(PUEventHandler* eventHandler) {
    PUEventHandler::copyAttributesTo(eventHandler);
    // Unchecked cast: the target must be a handler of this class.
    auto* target = static_cast<PUDoEnableComponentEventHandler*>(eventHandler);
    target->_componentType = _componentType;
    target->_componentName = _componentName;
    target->_componentEnabled = _componentEnabled;
}

bool PUDoEnableComponentEventHandlerTranslator::handleChildProperty(PUScriptCompiler* compiler,
                                                                    PUAbstractNode* node) {
    auto* handler = handlerOf<PUDoEnableComponentEventHandler>(node);
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    // The property needs exactly three values, in the order component word, name, flag.
    if (handler == nullptr || !isKeyword(property, KW_ENABLE_COMPONENT) || property->values.size() != 3) {
        return false;
    }
    std::string word;
    std::string name;
    bool enabled = true;
    // All three values are parsed into locals first, so a property refused here leaves the handler
    // untouched.
    if (!parseStringValue(property->values[0].get(), word) ||
        !parseStringValue(property->values[1].get(), name) ||
        !parseBoolValue(property->values[2].get(), enabled)) {
        return false;
    }
    // A word that matches no entry leaves the type as it was, which is COMPONENT_EMITTER on a new
    // handler.
    for (const auto& entry : enable_component_detail::COMPONENT_WORDS) {
        if (PUScriptKeywordTable::matches(word, entry.keyword)) {
            handler->setComponentType(entry.componentType);
            break;
        }
    }
    handler->setComponentName(name);
    handler->setComponentEnabled(enabled);
    return true;
}

}  // namespace bolt
