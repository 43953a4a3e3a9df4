#pragma once

#include "bolt/particle3d/affectors/kinds/PUAffectorKindTranslator.h"

namespace bolt {

// Reads the keywords of an affector object of type "Randomiser".
class PURandomiserTranslator : public PUAffectorKindTranslator {
public:
    PURandomiserTranslator() = default;
    ~PURandomiserTranslator() override = default;

    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
