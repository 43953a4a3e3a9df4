/*
 * Answers lookups for the single kind "Slave": one gives a new behaviour, the other the translator
 * that the registry owns. Names are compared exactly, so "slave" yields null from both.
 */
#include "bolt/particle3d/core/PUBehaviourRegistry.h"

#include "bolt/particle3d/core/PUBehaviour.h"
#include "bolt/particle3d/core/PUBehaviourTranslator.h"

namespace bolt {

namespace behaviour_registry_detail {
const char* const kSlaveType = "Slave";
}

PUBehaviourRegistry::PUBehaviourRegistry() : _slaveTranslator(std::make_unique<PUSlaveBehaviourTranslator>()) {}
// Defined here because unique_ptr needs the complete translator type to delete it.
PUBehaviourRegistry::~PUBehaviourRegistry() = default;

PUBehaviourRegistry* PUBehaviourRegistry::getInstance() {
    static PUBehaviourRegistry instance;
    return &instance;
}

PUScriptTranslator* PUBehaviourRegistry::getTranslator(const std::string& type) {
    return type == behaviour_registry_detail::kSlaveType ? _slaveTranslator.get() : nullptr;
}

PUBehaviour* PUBehaviourRegistry::createBehaviour(const std::string& type) {
    if (type == behaviour_registry_detail::kSlaveType) return PUSlaveBehaviour::create();
    return nullptr;
}

}  // namespace bolt
