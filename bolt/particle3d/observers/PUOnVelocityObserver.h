#pragma once

#include "bolt/particle3d/observers/PUObserverKindTranslator.h"

namespace bolt {

// Compares a particle's speed with the threshold scaled by the technique's velocity scale.
class PUOnVelocityObserver : public PUObserver {
public:
    static PUOnVelocityObserver* create();

    bool checkCondition(PUParticle3D* particle, float elapsed) override;
    void copyAttributesTo(PUObserver* observer) override;

    float getThreshold() const { return _threshold; }
    void setThreshold(float threshold) { _threshold = threshold; }
    PUComparisonOperator getComparison() const { return _comparison; }
    void setComparison(PUComparisonOperator comparison) { _comparison = comparison; }

private:
    float _threshold = 0.0f;
    PUComparisonOperator _comparison = PUComparisonOperator::LESS_THAN;
};

// "velocity_threshold" <comparison> <real>.
class PUOnVelocityObserverTranslator : public PUObserverKindTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
