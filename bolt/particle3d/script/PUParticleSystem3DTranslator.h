#pragma once

#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

class PUParticleSystem3D;

// Fills the particle system being loaded from a "system" object: its name, scale, velocity scale
// and local flag, and its techniques through the translate manager.
class PUParticleSystem3DTranslator : public PUScriptTranslator {
public:
    void translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool isSystemTranslator() const override { return true; }

    // The system the next node fills; set by the translate manager before each top-level node.
    void setSystem(PUParticleSystem3D* system) { _system = system; }
    PUParticleSystem3D* getSystem() const { return _system; }

private:
    PUParticleSystem3D* _system = nullptr;  // not retained
};

}  // namespace bolt
