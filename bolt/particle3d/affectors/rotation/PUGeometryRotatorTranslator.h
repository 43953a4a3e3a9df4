#pragma once

#include "bolt/particle3d/affectors/kinds/PUAffectorKindTranslator.h"

namespace bolt {

// Reads the keywords of an affector object of type "GeometryRotator".
class PUGeometryRotatorTranslator : public PUAffectorKindTranslator {
public:
    PUGeometryRotatorTranslator() = default;
    ~PUGeometryRotatorTranslator() override = default;

    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
