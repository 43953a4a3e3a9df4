#pragma once

#include "bolt/particle3d/observers/PUObserverKindTranslator.h"

namespace bolt {

// Counts the particles emitted since the start and compares the count with a threshold: with
// "less_than" 5 it fires for the first four, with "equals" 3 for the third, with "greater_than" 3
// for every one from the fourth on.
class PUOnCountObserver : public PUObserver, public PUThresholdComparison<unsigned> {
public:
    static PUOnCountObserver* create();
    PUOnCountObserver() : PUThresholdComparison(1u, PUComparisonOperator::LESS_THAN) {}

    void onSystemStart() override;
    bool checkCondition(PUParticle3D* particle, float elapsed) override;
    void copyAttributesTo(PUObserver* observer) override;

    unsigned getCount() const { return _count; }

private:
    unsigned _count = 1;
};

// "count_threshold" <comparison> <unsigned>.
class PUOnCountObserverTranslator : public PUObserverKindTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
