#pragma once

#include <string>

namespace bolt {

class PUEventHandler;
class PUScriptTranslator;

// Creates event handlers by their script type name ("DoExpire", "DoScale", ...) and holds the
// translator of each kind; other names yield null.
class PUEventHandlerRegistry {
public:
    static PUEventHandlerRegistry* getInstance();

    PUScriptTranslator* getTranslator(const std::string& type) const;
    // A new autoreleased handler of that kind; the caller sets its type.
    PUEventHandler* createEventHandler(const std::string& type) const;

private:
    PUEventHandlerRegistry();
    ~PUEventHandlerRegistry();
};

// The name under which the other component families know their registries.
using PUEventHandlerManager = PUEventHandlerRegistry;

}  // namespace bolt
