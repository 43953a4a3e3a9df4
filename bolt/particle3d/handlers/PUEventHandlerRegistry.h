#pragma once

#include <string>

#include "bolt/particle3d/observers/PUComponentKinds.h"

namespace bolt {

class PUEventHandler;

// Creates event handlers by their script type name ("DoExpire", "DoScale", ...) and holds the
// translator of each kind; other names yield null.
class PUEventHandlerRegistry {
public:
    static PUEventHandlerRegistry* getInstance();

    PUScriptTranslator* getTranslator(const std::string& type) const;
    // A new autoreleased handler of that kind; the caller sets its type.
    PUEventHandler* createEventHandler(const std::string& type) const;

    PUEventHandlerRegistry(const PUEventHandlerRegistry&) = delete;
    PUEventHandlerRegistry& operator=(const PUEventHandlerRegistry&) = delete;

private:
    PUEventHandlerRegistry();
    ~PUEventHandlerRegistry();

    PUComponentKinds<PUEventHandler> _kinds;
};

// The name under which the other component families know their registries.
using PUEventHandlerManager = PUEventHandlerRegistry;

}  // namespace bolt
