#include "bolt/particle3d/affectors/PUAffectorRegistry.h"

namespace bolt {

PUAffectorRegistry::PUAffectorRegistry() = default;
PUAffectorRegistry::~PUAffectorRegistry() = default;

PUAffectorRegistry* PUAffectorRegistry::getInstance() {
    static PUAffectorRegistry registry;
    return &registry;
}

PUScriptTranslator* PUAffectorRegistry::getTranslator(const std::string& typeName) const {
    return nullptr;
}

PUAffector* PUAffectorRegistry::createAffector(const std::string& typeName) const {
    return nullptr;
}

}  // namespace bolt
