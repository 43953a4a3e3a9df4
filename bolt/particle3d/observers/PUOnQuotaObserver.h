#pragma once

#include "bolt/particle3d/observers/PUObserverKindTranslator.h"

namespace bolt {

// Fires for the particles of the update after the technique's alive particles reached the quota of
// the observed kind (all three quotas together when no kind is set).
class PUOnQuotaObserver : public PUObserver {
public:
    static PUOnQuotaObserver* create();

    void postUpdate(float elapsed) override;
    bool checkCondition(PUParticle3D* particle, float elapsed) override;

    bool isQuotaReached() const { return _quotaReached; }

private:
    bool _quotaReached = false;
};

// "OnQuota" has no properties of its own.
class PUOnQuotaObserverTranslator : public PUObserverKindTranslator {};

}  // namespace bolt
