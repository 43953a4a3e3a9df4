#pragma once

#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

class PUParticleSystem3D;

// Creates one technique (a child particle system of the system in the parent node's context) per
// "technique" object, and sets its quotas, sizes, material and the like.
class PUTechniqueTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;

    // The technique built last.
    PUParticleSystem3D* getSystem() const { return _system; }

private:
    PUParticleSystem3D* _system = nullptr;  // not retained; its container holds it
};

}  // namespace bolt
