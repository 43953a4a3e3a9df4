/*
 * Keeps one process-wide table from script type names to observer classes and their translators.
 * It is filled once in the constructor; after that, getTranslator and createObserver search the
 * same entries, so both know the same names.
 */
#include "bolt/particle3d/observers/PUObserverRegistry.h"

#include "bolt/particle3d/observers/PUOnClearObserver.h"
#include "bolt/particle3d/observers/PUOnCollisionObserver.h"
#include "bolt/particle3d/observers/PUOnCountObserver.h"
#include "bolt/particle3d/observers/PUOnEmissionObserver.h"
#include "bolt/particle3d/observers/PUOnEventFlagObserver.h"
#include "bolt/particle3d/observers/PUOnExpireObserver.h"
#include "bolt/particle3d/observers/PUOnPositionObserver.h"
#include "bolt/particle3d/observers/PUOnQuotaObserver.h"
#include "bolt/particle3d/observers/PUOnRandomObserver.h"
#include "bolt/particle3d/observers/PUOnTimeObserver.h"
#include "bolt/particle3d/observers/PUOnVelocityObserver.h"

namespace bolt {

PUObserverRegistry* PUObserverRegistry::getInstance() {
    static PUObserverRegistry instance;
    return &instance;
}

PUObserverRegistry::PUObserverRegistry() {
    // A new kind needs a line here, a static create() whose result converts to PUObserver*, and a
    // translator that can be built without arguments.
    _kinds.add<PUOnClearObserver, PUOnClearObserverTranslator>("OnClear");
    _kinds.add<PUOnCollisionObserver, PUOnCollisionObserverTranslator>("OnCollision");
    _kinds.add<PUOnCountObserver, PUOnCountObserverTranslator>("OnCount");
    _kinds.add<PUOnEmissionObserver, PUOnEmissionObserverTranslator>("OnEmission");
    _kinds.add<PUOnEventFlagObserver, PUOnEventFlagObserverTranslator>("OnEventFlag");
    _kinds.add<PUOnExpireObserver, PUOnExpireObserverTranslator>("OnExpire");
    _kinds.add<PUOnPositionObserver, PUOnPositionObserverTranslator>("OnPosition");
    _kinds.add<PUOnQuotaObserver, PUOnQuotaObserverTranslator>("OnQuota");
    _kinds.add<PUOnRandomObserver, PUOnRandomObserverTranslator>("OnRandom");
    _kinds.add<PUOnTimeObserver, PUOnTimeObserverTranslator>("OnTime");
    _kinds.add<PUOnVelocityObserver, PUOnVelocityObserverTranslator>("OnVelocity");
}

PUObserverRegistry::~PUObserverRegistry() = default;

PUScriptTranslator* PUObserverRegistry::getTranslator(const std::string& type) const {
    // One translator instance serves every observer of its kind, so any state kept in it would
    // carry over from one script object to the next. The table owns it; callers must not delete
    // it.
    return _kinds.getTranslator(type);
}

PUObserver* PUObserverRegistry::createObserver(const std::string& type) const {
    // Each call makes a new observer, or gives null for an unknown name, which callers must check.
    return _kinds.create(type);
}

}  // namespace bolt
