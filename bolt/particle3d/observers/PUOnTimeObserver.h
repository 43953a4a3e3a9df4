#pragma once

#include "bolt/particle3d/observers/PUObserverKindTranslator.h"

namespace bolt {

// Compares a time with a threshold: each particle's age, or the technique's time since it started.
// While the technique has no particles it still tests once per update, with no particle, so that a
// time since the start fires in an empty technique too.
class PUOnTimeObserver : public PUObserver {
public:
    static PUOnTimeObserver* create();

    void preUpdate(float elapsed) override;
    bool checkCondition(PUParticle3D* particle, float elapsed) override;
    void copyAttributesTo(PUObserver* observer) override;

    float getThreshold() const { return _threshold; }
    void setThreshold(float threshold) { _threshold = threshold; }
    PUComparisonOperator getComparison() const { return _comparison; }
    void setComparison(PUComparisonOperator comparison) { _comparison = comparison; }
    bool isSinceStartSystem() const { return _sinceStartSystem; }
    void setSinceStartSystem(bool sinceStartSystem) { _sinceStartSystem = sinceStartSystem; }

private:
    float _threshold = 0.0f;
    PUComparisonOperator _comparison = PUComparisonOperator::GREATER_THAN;
    bool _sinceStartSystem = false;
};

// "on_time" <comparison> <seconds>, "since_start_system" <bool>.
class PUOnTimeObserverTranslator : public PUObserverKindTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
