#pragma once

#include <string>

#include "bolt/particle3d/emitters/BTPUBoxEmitter.h"
#include "bolt/particle3d/emitters/PUCircleEmitter.h"
#include "bolt/particle3d/emitters/PULineEmitter.h"
#include "bolt/particle3d/emitters/PUMeshSurfaceEmitter.h"
#include "bolt/particle3d/emitters/PUPointEmitter.h"
#include "bolt/particle3d/emitters/PUPositionEmitter.h"
#include "bolt/particle3d/emitters/PUSlaveEmitter.h"
#include "bolt/particle3d/emitters/PUSphereSurfaceEmitter.h"

namespace bolt {

class PUEmitter;
class PUScriptTranslator;

// Knows the emitter kinds by their script type name: creates emitters and hands out the translator
// that reads each kind's own keywords. One per process, made on first use.
class PUEmitterRegistry {
public:
    static PUEmitterRegistry* getInstance();

    // Null for a name that is not an emitter kind (names are case-sensitive; "Vertex" is none).
    PUScriptTranslator* getTranslator(const std::string& typeName);
    // A new autoreleased emitter of that kind, or null; the caller sets its type name.
    PUEmitter* createEmitter(const std::string& typeName);

    PUEmitterRegistry(const PUEmitterRegistry&) = delete;
    PUEmitterRegistry& operator=(const PUEmitterRegistry&) = delete;

private:
    // A kind: its translator here and its create operation; both null for an unknown name.
    struct Kind {
        PUScriptTranslator* translator;
        PUEmitter* (*create)();
    };

    PUEmitterRegistry() = default;
    ~PUEmitterRegistry() = default;

    Kind findKind(const std::string& typeName);

    BTPUBoxEmitterTranslator _boxTranslator;
    PUCircleEmitterTranslator _circleTranslator;
    PULineEmitterTranslator _lineTranslator;
    PUMeshSurfaceEmitterTranslator _meshSurfaceTranslator;
    PUPointEmitterTranslator _pointTranslator;
    PUPositionEmitterTranslator _positionTranslator;
    PUSlaveEmitterTranslator _slaveTranslator;
    PUSphereSurfaceEmitterTranslator _sphereSurfaceTranslator;
};

// The name the other component families use for their registries.
using PUEmitterManager = PUEmitterRegistry;

}  // namespace bolt
