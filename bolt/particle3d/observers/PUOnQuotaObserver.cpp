/*
 * Compares the technique's alive count with a quota once per update. postUpdate stores the answer
 * and checkCondition merely returns it, so all particles of the following update get the same
 * result, whatever their own state.
 */
#include "bolt/particle3d/observers/PUOnQuotaObserver.h"

#include "bolt/particle3d/core/PUParticleSystem3D.h"

namespace bolt {

PUOnQuotaObserver* PUOnQuotaObserver::create() {
    auto* observer = new PUOnQuotaObserver();
    observer->autorelease();
    return observer;
}

void PUOnQuotaObserver::postUpdate(float elapsed) {
    // Cleared first, so that an observer without a system never reports an earlier result.
    _quotaReached = false;
    if (_particleSystem == nullptr) {
        return;
    }
    unsigned quota = 0;
    if (_particleTypeToObserveSet) {
        switch (_particleTypeToObserve) {
            case PARTICLE_TYPE_VISUAL:
                quota = _particleSystem->getParticleQuota();
                break;
            case PARTICLE_TYPE_TECHNIQUE:
                quota = _particleSystem->getEmittedSystemQuota();
                break;
            case PARTICLE_TYPE_EMITTER:
                quota = _particleSystem->getEmittedEmitterQuota();
                break;
            default:
                break;
        }
    } else {
        // With quotas of 500, 10 and 10, the limit is 520 alive particles.
        quota = _particleSystem->getParticleQuota() + _particleSystem->getEmittedSystemQuota() +
                _particleSystem->getEmittedEmitterQuota();
    }
    _quotaReached = static_cast<unsigned>(_particleSystem->getAliveParticleCount()) >= quota;
}

bool PUOnQuotaObserver::checkCondition(PUParticle3D* particle, float elapsed) {
    return _quotaReached;
}

}  // namespace bolt
