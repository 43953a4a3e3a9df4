#pragma once

#include "bolt/particle3d/observers/PUObserverKindTranslator.h"

namespace bolt {

// Compares a time with a threshold: each particle's age, or the technique's time since it started.
// While the technique has no particles it still tests once per update, with no particle, so that a
// time since the start fires in an empty technique too.
class PUOnTimeObserver : public PUObserver, public PUThresholdComparison<float> {
public:
    static PUOnTimeObserver* create();
    PUOnTimeObserver() : PUThresholdComparison(0.0f, PUComparisonOperator::GREATER_THAN) {}

    void preUpdate(float elapsed) override;
    bool checkCondition(PUParticle3D* particle, float elapsed) override;
    void copyAttributesTo(PUObserver* observer) override;

    bool isSinceStartSystem() const { return _sinceStartSystem; }
    void setSinceStartSystem(bool sinceStartSystem) { _sinceStartSystem = sinceStartSystem; }

private:
    bool _sinceStartSystem = false;
};

// "on_time" <comparison> <seconds>, "since_start_system" <bool>.
class PUOnTimeObserverTranslator : public PUObserverKindTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
