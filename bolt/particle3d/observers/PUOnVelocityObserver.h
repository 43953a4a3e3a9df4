#pragma once

#include "bolt/particle3d/observers/PUObserverKindTranslator.h"

namespace bolt {

// Compares a particle's speed with the threshold scaled by the technique's velocity scale.
class PUOnVelocityObserver : public PUObserver, public PUThresholdComparison<float> {
public:
    static PUOnVelocityObserver* create();
    PUOnVelocityObserver() : PUThresholdComparison(0.0f, PUComparisonOperator::LESS_THAN) {}

    bool checkCondition(PUParticle3D* particle, float elapsed) override;
    void copyAttributesTo(PUObserver* observer) override;

private:
};

// "velocity_threshold" <comparison> <real>.
class PUOnVelocityObserverTranslator : public PUObserverKindTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
