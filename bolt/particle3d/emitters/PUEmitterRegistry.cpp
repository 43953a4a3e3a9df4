#include "bolt/particle3d/emitters/PUEmitterRegistry.h"

namespace bolt {

PUEmitterRegistry::PUEmitterRegistry() = default;
PUEmitterRegistry::~PUEmitterRegistry() = default;

PUEmitterRegistry* PUEmitterRegistry::getInstance() {
    static PUEmitterRegistry instance;
    return &instance;
}

PUScriptTranslator* PUEmitterRegistry::getTranslator(const std::string& /*typeName*/) { return nullptr; }

PUEmitter* PUEmitterRegistry::createEmitter(const std::string& /*typeName*/) { return nullptr; }

}  // namespace bolt
