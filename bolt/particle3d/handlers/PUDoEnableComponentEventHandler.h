#pragma once

#include <string>

#include "bolt/particle3d/handlers/PUEventHandlerKindTranslator.h"

namespace bolt {

// Switches a named technique, emitter, affector or observer on or off; components are looked up in
// the handler's technique first and then in its sibling techniques, at every event.
class PUDoEnableComponentEventHandler : public PUEventHandler {
public:
    static constexpr int COMPONENT_TECHNIQUE = 2;
    static constexpr int COMPONENT_EMITTER = 3;
    static constexpr int COMPONENT_AFFECTOR = 4;
    static constexpr int COMPONENT_OBSERVER = 5;

    static PUDoEnableComponentEventHandler* create();

    void handle(PUParticleSystem3D* technique, PUParticle3D* particle, float elapsed) override;
    void copyAttributesTo(PUEventHandler* eventHandler) override;

    const std::string& getComponentName() const { return _componentName; }
    void setComponentName(const std::string& componentName) { _componentName = componentName; }
    int getComponentType() const { return _componentType; }
    void setComponentType(int componentType) { _componentType = componentType; }
    bool isComponentEnabled() const { return _componentEnabled; }
    void setComponentEnabled(bool enabled) { _componentEnabled = enabled; }

private:
    std::string _componentName;
    int _componentType = COMPONENT_EMITTER;
    bool _componentEnabled = true;
};

// "enable_component" <technique_component | emitter_component | affector_component |
// observer_component> <name> <bool>.
class PUDoEnableComponentEventHandlerTranslator : public PUEventHandlerKindTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
