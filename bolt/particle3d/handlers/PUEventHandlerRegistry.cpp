/*
 * Keeps one process-wide table from script type names to handler classes and their translators.
 * The constructor fills it on first use and both lookups only read it afterwards, so a name that
 * finds a translator also finds a factory.
 */
#include "bolt/particle3d/handlers/PUEventHandlerRegistry.h"

#include "bolt/particle3d/handlers/PUDoAffectorEventHandler.h"
#include "bolt/particle3d/handlers/PUDoEnableComponentEventHandler.h"
#include "bolt/particle3d/handlers/PUDoExpireEventHandler.h"
#include "bolt/particle3d/handlers/PUDoFreezeEventHandler.h"
#include "bolt/particle3d/handlers/PUDoPlacementParticleEventHandler.h"
#include "bolt/particle3d/handlers/PUDoScaleEventHandler.h"
#include "bolt/particle3d/handlers/PUDoStopSystemEventHandler.h"

namespace bolt {

PUEventHandlerRegistry* PUEventHandlerRegistry::getInstance() {
    // Built on the first call, so registration does not depend on the order in which other files'
    // statics are initialized.
    static PUEventHandlerRegistry instance;
    return &instance;
}

PUEventHandlerRegistry::PUEventHandlerRegistry() {
    // The search stops at the first match, so a second entry under the same name would never be
    // reached.
    _kinds.add<PUDoAffectorEventHandler, PUDoAffectorEventHandlerTranslator>("DoAffector");
    _kinds.add<PUDoEnableComponentEventHandler, PUDoEnableComponentEventHandlerTranslator>(
        "DoEnableComponent");
    _kinds.add<PUDoExpireEventHandler, PUDoExpireEventHandlerTranslator>("DoExpire");
    _kinds.add<PUDoFreezeEventHandler, PUDoFreezeEventHandlerTranslator>("DoFreeze");
    _kinds.add<PUDoPlacementParticleEventHandler, PUDoPlacementParticleEventHandlerTranslator>(
        "DoPlacementParticle");
    _kinds.add<PUDoScaleEventHandler, PUDoScaleEventHandlerTranslator>("DoScale");
    _kinds.add<PUDoStopSystemEventHandler, PUDoStopSystemEventHandlerTranslator>("DoStopSystem");
}

PUEventHandlerRegistry::~PUEventHandlerRegistry() = default;

PUScriptTranslator* PUEventHandlerRegistry::getTranslator(const std::string& type) const {
    return _kinds.getTranslator(type);
}

PUEventHandler* PUEventHandlerRegistry::createEventHandler(const std::string& type) const {
    // The handler comes back autoreleased: whoever keeps it must retain it, as
    // PUObserver::addEventHandler does.
    return _kinds.create(type);
}

}  // namespace bolt
