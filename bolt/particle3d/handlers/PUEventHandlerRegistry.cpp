#include "bolt/particle3d/handlers/PUEventHandlerRegistry.h"

namespace bolt {

PUEventHandlerRegistry* PUEventHandlerRegistry::getInstance() {
    static PUEventHandlerRegistry instance;
    return &instance;
}

PUEventHandlerRegistry::PUEventHandlerRegistry() = default;
PUEventHandlerRegistry::~PUEventHandlerRegistry() = default;

PUScriptTranslator* PUEventHandlerRegistry::getTranslator(const std::string& type) const {
    return nullptr;
}

PUEventHandler* PUEventHandlerRegistry::createEventHandler(const std::string& type) const {
    return nullptr;
}

}  // namespace bolt
