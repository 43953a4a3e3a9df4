#include "bolt/particle3d/observers/PUObserverRegistry.h"

namespace bolt {

PUObserverRegistry* PUObserverRegistry::getInstance() {
    static PUObserverRegistry instance;
    return &instance;
}

PUObserverRegistry::PUObserverRegistry() = default;
PUObserverRegistry::~PUObserverRegistry() = default;

PUScriptTranslator* PUObserverRegistry::getTranslator(const std::string& type) const {
    return nullptr;
}

PUObserver* PUObserverRegistry::createObserver(const std::string& type) const {
    return nullptr;
}

}  // namespace bolt
