#pragma once

#include <string>

namespace bolt {

class PUEmitter;
class PUScriptTranslator;

// Knows the emitter kinds by their script type name: creates emitters and hands out the translator
// that reads each kind's own keywords. One per process, made on first use.
class PUEmitterRegistry {
public:
    static PUEmitterRegistry* getInstance();

    // Null for a name that is not an emitter kind (names are case-sensitive).
    PUScriptTranslator* getTranslator(const std::string& typeName);
    // A new autoreleased emitter of that kind, or null; the caller sets its type name.
    PUEmitter* createEmitter(const std::string& typeName);

    PUEmitterRegistry(const PUEmitterRegistry&) = delete;
    PUEmitterRegistry& operator=(const PUEmitterRegistry&) = delete;

private:
    PUEmitterRegistry();
    ~PUEmitterRegistry();
};

// The name the other component families use for their registries.
using PUEmitterManager = PUEmitterRegistry;

}  // namespace bolt
