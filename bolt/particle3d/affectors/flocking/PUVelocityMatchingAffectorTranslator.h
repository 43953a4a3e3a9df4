#pragma once

#include "bolt/particle3d/affectors/kinds/PUAffectorKindTranslator.h"

namespace bolt {

// Reads the keywords of an affector object of type "VelocityMatching".
class PUVelocityMatchingAffectorTranslator : public PUAffectorKindTranslator {
public:
    PUVelocityMatchingAffectorTranslator() = default;
    ~PUVelocityMatchingAffectorTranslator() override = default;

    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
