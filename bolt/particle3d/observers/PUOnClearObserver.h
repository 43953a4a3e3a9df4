#pragma once

#include "bolt/particle3d/observers/PUObserverKindTranslator.h"

namespace bolt {

// Runs its handlers, with no particle, at the end of each update in which the technique, having had
// particles, has none alive. The interval and "observe_until_event" do not apply to it.
class PUOnClearObserver : public PUObserver {
public:
    static PUOnClearObserver* create();

    void onSystemStart() override;
    void updateParticle(PUParticle3D* particle, float elapsed, bool firstParticle) override;
    void postUpdate(float elapsed) override;
    bool checkCondition(PUParticle3D* particle, float elapsed) override { return false; }

private:
    bool _sawParticles = false;
};

// "OnClear" has no properties of its own.
class PUOnClearObserverTranslator : public PUObserverKindTranslator {};

}  // namespace bolt
