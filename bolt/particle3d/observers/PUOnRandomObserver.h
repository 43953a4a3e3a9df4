#pragma once

#include "bolt/particle3d/observers/PUObserverKindTranslator.h"

namespace bolt {

// Draws once per observing update (not per particle) and fires, with no particle, when the draw
// exceeds the threshold.
class PUOnRandomObserver : public PUObserver {
public:
    static PUOnRandomObserver* create();

    void preUpdate(float elapsed) override;
    void updateParticle(PUParticle3D* particle, float elapsed, bool firstParticle) override {}
    bool checkCondition(PUParticle3D* particle, float elapsed) override;
    void copyAttributesTo(PUObserver* observer) override;

    float getThreshold() const { return _threshold; }
    void setThreshold(float threshold) { _threshold = threshold; }

private:
    float _threshold = 0.5f;
};

// "random_threshold" <real>.
class PUOnRandomObserverTranslator : public PUObserverKindTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
