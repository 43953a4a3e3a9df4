#include "bolt/platform/ios/ApplicationProtocol.h"

#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/AutoreleasePool.h"

namespace bolt {

ApplicationProtocol::~ApplicationProtocol() {
    // The engine first: it may still release objects into the pools.
    ScriptEngineRegistry::destroyInstance();
    AutoreleasePoolManager::destroyInstance();
}

}  // namespace bolt
