#pragma once

#include "bolt/particle3d/affectors/kinds/PUAffectorKindTranslator.h"

namespace bolt {

// Reads the keywords of an affector object of type "ParticleFollower".
class PUParticleFollowerTranslator : public PUAffectorKindTranslator {
public:
    PUParticleFollowerTranslator() = default;
    ~PUParticleFollowerTranslator() override = default;

    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
