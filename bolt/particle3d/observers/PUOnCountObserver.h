#pragma once

#include "bolt/particle3d/observers/PUObserverKindTranslator.h"

namespace bolt {

// Counts the particles emitted since the start and compares the count with a threshold: with
// "less_than" 5 it fires for the first four, with "equals" 3 for the third, with "greater_than" 3
// for every one from the fourth on.
class PUOnCountObserver : public PUObserver {
public:
    static PUOnCountObserver* create();

    void onSystemStart() override;
    bool checkCondition(PUParticle3D* particle, float elapsed) override;
    void copyAttributesTo(PUObserver* observer) override;

    unsigned getCount() const { return _count; }
    unsigned getThreshold() const { return _threshold; }
    void setThreshold(unsigned threshold) { _threshold = threshold; }
    PUComparisonOperator getComparison() const { return _comparison; }
    void setComparison(PUComparisonOperator comparison) { _comparison = comparison; }

private:
    unsigned _count = 1;
    unsigned _threshold = 1;
    PUComparisonOperator _comparison = PUComparisonOperator::LESS_THAN;
};

// "count_threshold" <comparison> <unsigned>.
class PUOnCountObserverTranslator : public PUObserverKindTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
