#pragma once

#include "bolt/particle3d/affectors/kinds/PUAffectorKindTranslator.h"

namespace bolt {

// Reads the keywords of an affector object of type "Scale".
class PUScaleAffectorTranslator : public PUAffectorKindTranslator {
public:
    PUScaleAffectorTranslator() = default;
    ~PUScaleAffectorTranslator() override = default;

    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
