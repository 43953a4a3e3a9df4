#pragma once

#include <string>

#include "bolt/particle3d/observers/PUComponentKinds.h"

namespace bolt {

class PUObserver;

// Creates observers by their script type name ("OnClear", "OnCount", ...) and holds the translator of
// each kind; other names, including other letter cases, yield null.
class PUObserverRegistry {
public:
    static PUObserverRegistry* getInstance();

    PUScriptTranslator* getTranslator(const std::string& type) const;
    // A new autoreleased observer of that kind; the caller sets its type.
    PUObserver* createObserver(const std::string& type) const;

    PUObserverRegistry(const PUObserverRegistry&) = delete;
    PUObserverRegistry& operator=(const PUObserverRegistry&) = delete;

private:
    PUObserverRegistry();
    ~PUObserverRegistry();

    PUComponentKinds<PUObserver> _kinds;
};

// The name under which the other component families know their registries.
using PUObserverManager = PUObserverRegistry;

}  // namespace bolt
