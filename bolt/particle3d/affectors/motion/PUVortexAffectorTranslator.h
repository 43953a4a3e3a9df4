#pragma once

#include "bolt/particle3d/affectors/kinds/PUAffectorKindTranslator.h"

namespace bolt {

// Reads the keywords of an affector object of type "Vortex".
class PUVortexAffectorTranslator : public PUAffectorKindTranslator {
public:
    PUVortexAffectorTranslator() = default;
    ~PUVortexAffectorTranslator() override = default;

    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
